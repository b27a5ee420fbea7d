#!/usr/bin/env python3
"""Writes the language files of assets/lang/ from the table below.

Each file is a Windows INI file in UTF-16LE with a byte-order mark and CRLF line
ends, the form that GetPrivateProfileStringW reads whatever the system's code
page. The English file carries the program's built-in texts word for word. The
browser message and the completion message have keys of their own
("CloseBrowser", with %s where the browser's name goes, and "Completed"), so
no file defines ("General", "Information"), which would show one text for both.
The texts about a browser that runs in the background have %s for its name too.

Run from the repository root after changing a text: python3 scripts/make-language-files.py
"""

import pathlib

LANGUAGES = ["English", "German", "French", "Spanish", "Italian"]

# (section, key): texts in the order of LANGUAGES. Button labels stay short:
# they sit on 92-pixel buttons in bold type. So do the two links under the list:
# "SelectAll" has 52 pixels before "DeSelectAll" begins, so both say just
# "all" and "none".
TEXTS = [
    ("General", "Uninstall", ["Uninstall", "Entfernen", "Supprimer", "Eliminar", "Rimuovi"]),
    ("General", "Close", ["Close", "Schließen", "Fermer", "Cerrar", "Chiudi"]),
    ("General", "SelectAll", ["Select all", "Alle", "Tous", "Todos", "Tutti"]),
    ("General", "DeSelectAll", ["Deselect all", "Keine", "Aucun", "Ninguno", "Nessuno"]),
    ("General", "Question1", [
        "Are you sure you want to uninstall the toolbar(s)?",
        "Möchten Sie die Symbolleiste(n) wirklich entfernen?",
        "Voulez-vous vraiment supprimer la ou les barres d'outils ?",
        "¿Seguro que desea desinstalar la(s) barra(s) de herramientas?",
        "Disinstallare davvero la/le barra/e degli strumenti?",
    ]),
    ("General", "CloseBrowser", [
        "Close %s before the uninstalling.",
        "Schließen Sie %s vor dem Entfernen.",
        "Fermez %s avant la désinstallation.",
        "Cierre %s antes de desinstalar.",
        "Chiudi %s prima della disinstallazione.",
    ]),
    ("General", "Completed", [
        "The operation was completed.",
        "Der Vorgang wurde abgeschlossen.",
        "L'opération est terminée.",
        "La operación se ha completado.",
        "Operazione completata.",
    ]),
    ("General", "NotRemoved", [
        "Not removed: %s",
        "Nicht entfernt: %s",
        "Non supprimé : %s",
        "No eliminado: %s",
        "Non rimosso: %s",
    ]),
    ("General", "NeedsRights", [
        "Quillmere needs administrator rights to remove them.",
        "Quillmere braucht Administratorrechte, um sie zu entfernen.",
        "Quillmere a besoin des droits d'administrateur pour les supprimer.",
        "Quillmere necesita derechos de administrador para eliminarlos.",
        "Quillmere richiede i diritti di amministratore per rimuoverli.",
    ]),
    # The end message's line when the run saved anything; the command
    # follows on a line of its own, as it is typed.
    ("General", "RestoreLast", [
        "To restore the removed entries:",
        "Zum Wiederherstellen der entfernten Einträge:",
        "Pour restaurer les éléments supprimés :",
        "Para restaurar lo eliminado:",
        "Per ripristinare gli elementi rimossi:",
    ]),
    # Asked when the quarantine's volume lacks the room for what the removal
    # saves; %needed and %free become the megabytes.
    ("General", "QuarantineFull", [
        "Not enough free space to save the entries before removing them: %needed MB needed, %free MB free. "
        "Remove them anyway?",
        "Nicht genug freier Speicher, um die Einträge vor dem Entfernen zu sichern: %needed MB nötig, %free MB frei. "
        "Trotzdem entfernen?",
        "Espace libre insuffisant pour sauvegarder les éléments avant leur suppression : %needed Mo nécessaires, "
        "%free Mo libres. Les supprimer quand même ?",
        "No hay espacio libre suficiente para guardar los elementos antes de eliminarlos: se necesitan %needed MB, "
        "hay %free MB libres. ¿Eliminarlos de todos modos?",
        "Spazio libero insufficiente per salvare gli elementi prima di rimuoverli: servono %needed MB, liberi %free MB. "
        "Rimuoverli comunque?",
    ]),
    # A browser that runs without a window: the question (two lines, in the
    # confirmation window) and the reasons its entries stay (in the end message).
    ("General", "BrowserInBackground", [
        "%s is still running in the background.",
        "%s läuft noch im Hintergrund.",
        "%s s'exécute encore en arrière-plan.",
        "%s sigue ejecutándose en segundo plano.",
        "%s è ancora in esecuzione in background.",
    ]),
    ("General", "EndProcesses", [
        "End its processes now?",
        "Alle Prozesse des Browsers jetzt beenden?",
        "Terminer ses processus maintenant ?",
        "¿Finalizar sus procesos ahora?",
        "Terminare ora i suoi processi?",
    ]),
    ("General", "BrowserStillRunning", [
        "%s is still running.",
        "%s läuft noch.",
        "%s s'exécute encore.",
        "%s sigue ejecutándose.",
        "%s è ancora in esecuzione.",
    ]),
    ("General", "BrowserNotEnded", [
        "Some processes of %s could not be ended.",
        "Einige Prozesse von %s ließen sich nicht beenden.",
        "Certains processus de %s n'ont pas pu être terminés.",
        "Algunos procesos de %s no se pudieron finalizar.",
        "Non è stato possibile terminare alcuni processi di %s.",
    ]),
    # The list's group headers. The browsers keep their product names in every
    # language; the programs registered for uninstall are named in each.
    # The window's undo of the last removal: its link beside "Select all" and
    # "Deselect all" (200 pixels, right-aligned at the list's edge), its
    # question, the wait window's text and the end messages.
    ("General", "UndoLastRemoval", [
        "Undo last removal",
        "Letzte Entfernung rückgängig",
        "Annuler la dernière suppression",
        "Deshacer la última eliminación",
        "Annulla l'ultima rimozione",
    ]),
    ("General", "UndoQuestion", [
        "Put back the entries of the last removal?",
        "Die zuletzt entfernten Einträge wiederherstellen?",
        "Rétablir les entrées de la dernière suppression ?",
        "¿Restaurar las entradas de la última eliminación?",
        "Ripristinare le voci dell'ultima rimozione?",
    ]),
    ("General", "Restoring", [
        "Putting the entries back...",
        "Einträge werden wiederhergestellt...",
        "Rétablissement des entrées...",
        "Restaurando las entradas...",
        "Ripristino delle voci in corso...",
    ]),
    ("General", "Restored", [
        "The entries of the last removal are back.",
        "Die zuletzt entfernten Einträge sind wiederhergestellt.",
        "Les entrées de la dernière suppression sont rétablies.",
        "Las entradas de la última eliminación se han restaurado.",
        "Le voci dell'ultima rimozione sono state ripristinate.",
    ]),
    ("General", "NotRestored", [
        "Not everything could be put back:",
        "Nicht alles ließ sich wiederherstellen:",
        "Tout n'a pas pu être rétabli :",
        "No se pudo restaurar todo:",
        "Non è stato possibile ripristinare tutto:",
    ]),
    ("Groups", "Uninstaller", ["Uninstaller", "Programme", "Programmes", "Programas", "Programmi"]),
    ("Groups", "InternetExplorer", ["Internet Explorer"] * 5),
    ("Groups", "GoogleChrome", ["Google Chrome"] * 5),
    ("Groups", "MicrosoftEdge", ["Microsoft Edge"] * 5),
    ("Groups", "MozillaFirefox", ["Mozilla Firefox"] * 5),
    ("Messages", "Information", ["Information", "Hinweis", "Information", "Información", "Informazione"]),
    ("Messages", "Confirmation", ["Confirmation", "Bestätigung", "Confirmation", "Confirmación", "Conferma"]),
    ("Messages", "PleaseWait", ["Please wait", "Bitte warten", "Veuillez patienter", "Espere, por favor", "Attendere prego"]),
    ("Buttons", "Ok", ["Ok", "OK", "OK", "Aceptar", "OK"]),
    ("Buttons", "Yes", ["Yes", "Ja", "Oui", "Sí", "Sì"]),
    ("Buttons", "No", ["No", "Nein", "Non", "No", "No"]),
    ("Buttons", "Close", ["Close", "Schließen", "Fermer", "Cerrar", "Chiudi"]),
    ("Form1", "About", ["About", "Über", "À propos", "Acerca de", "Informazioni"]),
    ("About", "Version", ["Version", "Version", "Version", "Versión", "Versione"]),
    ("About", "Internet", ["Internet", "Webseite", "Site web", "Sitio web", "Sito web"]),
    ("About", "Support", ["Support", "Support", "Assistance", "Soporte", "Assistenza"]),
    ("Zephyrix", "Message10", [
        "Have a slow PC or system errors?",
        "Langsamer PC? Systemfehler?",
        "PC lent ou erreurs système ?",
        "¿PC lento o errores del sistema?",
        "PC lento o errori di sistema?",
    ]),
    ("Zephyrix", "Message11", [
        "Zephyrix makes your PC error-free and more efficient!",
        "Zephyrix macht Ihren PC fehlerfrei und schneller!",
        "Zephyrix rend votre PC sans erreurs et plus efficace !",
        "¡Zephyrix deja su PC sin errores y más eficiente!",
        "Zephyrix rende il PC senza errori e più efficiente!",
    ]),
    ("Zephyrix", "Message12", ["Try", "Testen Sie", "Essayez", "Pruebe", "Prova"]),
    ("Zephyrix", "Message14", [
        "Only now you can get a unique discount - 20% off!",
        "Nur jetzt: einmalig 20 % Rabatt!",
        "Seulement maintenant : une remise unique de 20 % !",
        "¡Solo ahora: un descuento único del 20 %!",
        "Solo ora uno sconto unico del 20%!",
    ]),
    ("Zephyrix", "Message15", ["Buy now!", "Jetzt kaufen!", "Acheter maintenant !", "¡Comprar ahora!", "Acquista ora!"]),
    ("Zephyrix", "Message16", [
        "Do not show this window again",
        "Dieses Fenster nicht mehr anzeigen",
        "Ne plus afficher cette fenêtre",
        "No volver a mostrar esta ventana",
        "Non mostrare più questa finestra",
    ]),
]


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "assets" / "lang"
    folder.mkdir(parents=True, exist_ok=True)
    for index, language in enumerate(LANGUAGES):
        lines = []
        section = None
        for name, key, texts in TEXTS:
            if name != section:
                if section is not None:
                    lines.append("")
                lines.append(f"[{name}]")
                section = name
            lines.append(f"{key}={texts[index]}")
        text = "\r\n".join(lines) + "\r\n"
        (folder / f"{language}.ini").write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
