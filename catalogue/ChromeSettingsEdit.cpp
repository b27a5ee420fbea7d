#include "catalogue/ChromeSettingsEdit.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "catalogue/LenientJson.h"
#include "system/XString.h"

namespace ChromeRules {

namespace {

// What a container is to the edit, by the names that lead to it from the top.
enum class Role : std::uint8_t {
    Other,               // passed over
    Root,                // the top-level object
    Extensions,          // "extensions"
    Protection,          // "protection"
    Macs,                // "protection" → "macs"
    MacExtensions,       // "protection" → "macs" → "extensions"
    IdMembers,           // an object whose members named by the id go
    IdElements,          // an array whose string elements equal to the id go
    ExternalUninstalls,  // "extensions" → "external_uninstalls", where the id may be added
};

// A role holds only for the container type it is about: a "settings" that is
// a string, or a "toolbar" that is an object, is passed over.
Role Fitting(Role role, bool object) {
    const bool wantsArray = role == Role::IdElements || role == Role::ExternalUninstalls;
    return role != Role::Other && wantsArray != object ? role : Role::Other;
}

struct Span {
    std::size_t begin, end;  // in code units of the text after any byte-order mark
};

template <typename C>
struct Insertion {
    std::size_t at;
    std::basic_string<C> text;
};

// One open object or array, with what the edit needs to know of the item
// (member or element) being read and of those before it.
struct Frame {
    Role role;
    bool object;
    std::size_t open;  // where its opening bracket is
    std::size_t itemStart = 0;
    bool itemIsId = false;  // the member is named by the id, or the element is the id's string
    Role valueRole = Role::Other;
    bool hasItems = false;
    std::size_t lastEnd = 0;  // where the last item ended
    // IdMembers and IdElements: a kept item before (the next that goes takes
    // the comma after it), or an item that goes with none kept before it,
    // whose span waits for what follows it.
    bool keptBefore = false;
    std::size_t keptEnd = 0;
    bool pending = false;
    std::size_t pendingStart = 0, pendingEnd = 0;
    // Extensions: a member "external_uninstalls" of any type; ExternalUninstalls: the id is in it.
    bool holds = false;
    // The dotted names that lead to it from the top, and to the value of
    // the member being read; empty where the edit has no business.
    const char* label = "";
    const char* valueLabel = "";
};

// A place the id was taken out of: a member of the labelled object, or an
// element of the labelled array.
struct Hit {
    const char* label;
    bool element;
    bool operator==(const Hit&) const = default;
};

template <typename C>
bool Equals(std::basic_string_view<C> text, std::string_view ascii) {
    return text.size() == ascii.size() && std::equal(text.begin(), text.end(), ascii.begin(),
                                                     [](C a, char b) { return a == static_cast<C>(b); });
}

// One pass over the text, checking it as JSON as the Preferences reader
// reads it, and noting the spans that go and the texts that come. Containers
// are followed with a stack of their own, not by recursion.
template <typename C>
class Scanner {
public:
    using View = std::basic_string_view<C>;
    using Text = std::basic_string<C>;

    // A null id names nothing.
    Scanner(View text, const Text* id, bool addExternalUninstall)
        : json_(text), id_(id), add_(addExternalUninstall && id) {
        if (add_) quotedId_ = Quoted(*id);
    }

    void Run() {
        json_.SkipBlanks();
        Role role = Role::Root;
        for (;;) {
            if (!ReadValue(role)) {  // a container opened, its first item started
                role = frames_.back().valueRole;
                continue;
            }
            // A value ended: it ends the item of the container around it,
            // and maybe that container, and so on outwards.
            for (;;) {
                if (frames_.empty()) return;  // the first complete value; what follows stays unread
                Frame& frame = frames_.back();
                ItemEnded(frame, json_.Pos());
                json_.SkipBlanks();
                const C close = frame.object ? C('}') : C(']');
                std::optional<std::size_t> trailingComma;
                if (json_.Peek() == C(',')) {
                    trailingComma = json_.Pos();
                    json_.Consume(C(','));
                    json_.SkipBlanks();
                    if (json_.Peek() != close) {
                        StartItem(frame);
                        break;
                    }
                }
                if (json_.Peek() != close) LenientJson::Fail();
                Closed(frame, trailingComma);
                frames_.pop_back();
                json_.Consume(close);
            }
            role = frames_.back().valueRole;
        }
    }

    std::vector<Span> removed;
    std::vector<Insertion<C>> inserted;
    std::vector<Hit> hits;
    bool records = false;

private:
    // Reads the value at the position. False when it opened a container
    // that has a first item (started): that item's value comes next.
    bool ReadValue(Role role) {
        const C c = json_.Peek();
        if (c == C('{') || c == C('[')) {
            if (frames_.size() >= kMaxSettingsDepth) throw PreferencesReadError("the settings file nests too deep");
            const bool object = c == C('{');
            const char* label = frames_.empty() ? "" : frames_.back().valueLabel;
            frames_.push_back(Frame{Fitting(role, object), object, json_.Pos()});
            frames_.back().label = label;
            json_.Consume(c);
            json_.SkipBlanks();
            Frame& frame = frames_.back();
            if (json_.Consume(object ? C('}') : C(']'))) {
                Closed(frame, std::nullopt);
                frames_.pop_back();
                return true;
            }
            StartItem(frame);
            return false;
        }
        if (c == C('"')) {
            const Role list = frames_.empty() ? Role::Other : frames_.back().role;
            const bool inList = list == Role::IdElements || (list == Role::ExternalUninstalls && add_);
            const View text = json_.ReadString(inList);
            if (inList) frames_.back().itemIsId = IsId(text);
        } else {
            json_.ReadScalar();
        }
        return true;
    }

    bool IsId(View text) const { return id_ && text == View(*id_); }

    // The item at the position begins: a member's name and colon, or an element.
    void StartItem(Frame& frame) {
        frame.itemStart = json_.Pos();
        frame.itemIsId = false;
        frame.valueRole = Role::Other;
        frame.valueLabel = "";
        if (!frame.object) return;
        if (json_.Peek() != C('"')) LenientJson::Fail();
        const bool wanted = frame.role != Role::Other;
        const View name = json_.ReadString(wanted);
        if (wanted) {
            switch (frame.role) {
            case Role::Root:
                if (Equals(name, "extensions")) frame.valueRole = Role::Extensions;
                if (Equals(name, "protection")) frame.valueRole = Role::Protection;
                break;
            case Role::Extensions:
                if (Equals(name, "settings")) Lead(frame, Role::IdMembers, "extensions.settings");
                if (Equals(name, "toolbar")) Lead(frame, Role::IdElements, "extensions.toolbar");
                if (Equals(name, "pinned_extensions")) Lead(frame, Role::IdElements, "extensions.pinned_extensions");
                if (Equals(name, "external_uninstalls")) {
                    frame.valueRole = Role::ExternalUninstalls;
                    frame.holds = true;
                }
                break;
            case Role::Protection:
                if (Equals(name, "macs")) frame.valueRole = Role::Macs;
                break;
            case Role::Macs:
                if (Equals(name, "extensions")) frame.valueRole = Role::MacExtensions;
                break;
            case Role::MacExtensions:
                if (Equals(name, "settings")) Lead(frame, Role::IdMembers, "protection.macs.extensions.settings");
                if (Equals(name, "settings_encrypted_hash"))
                    Lead(frame, Role::IdMembers, "protection.macs.extensions.settings_encrypted_hash");
                break;
            case Role::IdMembers: frame.itemIsId = IsId(name); break;
            default: break;
            }
        }
        json_.SkipBlanks();
        json_.Expect(C(':'));
        json_.SkipBlanks();
    }

    static void Lead(Frame& frame, Role role, const char* label) {
        frame.valueRole = role;
        frame.valueLabel = label;
    }

    void Remove(std::size_t begin, std::size_t end) {
        records = true;
        if (!removed.empty() && begin <= removed.back().end) {
            removed.back().begin = std::min(removed.back().begin, begin);
            removed.back().end = std::max(removed.back().end, end);
        } else {
            removed.push_back({begin, end});
        }
    }

    // The item that began at frame.itemStart ended at `end`. An item that goes
    // after a kept one takes the comma before it; one with none kept before it
    // takes the comma after it, so its span waits for the next item's start.
    void ItemEnded(Frame& frame, std::size_t end) {
        if (frame.role == Role::IdMembers || frame.role == Role::IdElements) {
            if (frame.itemIsId) {
                const Hit hit{frame.label, frame.role == Role::IdElements};
                if (std::find(hits.begin(), hits.end(), hit) == hits.end()) hits.push_back(hit);
            }
            if (frame.pending) {
                Remove(frame.pendingStart, frame.itemStart);
                frame.pending = false;
            }
            if (!frame.itemIsId) {
                frame.keptBefore = true;
                frame.keptEnd = end;
            } else if (frame.keptBefore) {
                Remove(frame.keptEnd, end);
            } else {
                frame.pending = true;
                frame.pendingStart = frame.itemStart;
                frame.pendingEnd = end;
            }
        } else if (frame.role == Role::ExternalUninstalls && frame.itemIsId) {
            frame.holds = true;
        }
        frame.hasItems = true;
        frame.lastEnd = end;
    }

    // The container's closing bracket is at the position.
    void Closed(const Frame& frame, std::optional<std::size_t> trailingComma) {
        if (frame.pending) {
            // The only item left: it goes alone, with a trailing comma after it.
            Remove(frame.pendingStart, trailingComma ? *trailingComma + 1 : frame.pendingEnd);
        }
        if (!add_ || frame.holds) return;
        if (frame.role == Role::Extensions) {
            Text text = Literal("\"external_uninstalls\":[") + quotedId_ + Literal("]");
            if (frame.hasItems) text += C(',');
            inserted.push_back({frame.open + 1, std::move(text)});
        } else if (frame.role == Role::ExternalUninstalls) {
            if (frame.hasItems) {
                inserted.push_back({frame.lastEnd, Literal(",") + quotedId_});
            } else {
                inserted.push_back({frame.open + 1, quotedId_});
            }
        }
    }

    static Text Literal(std::string_view ascii) { return Text(ascii.begin(), ascii.end()); }

    // The id as a JSON string.
    static Text Quoted(const Text& id) {
        static constexpr char kHex[] = "0123456789abcdef";
        Text out(1, C('"'));
        for (C c : id) {
            if (c == C('"') || c == C('\\')) {
                out += {C('\\'), c};
            } else if (static_cast<std::make_unsigned_t<C>>(c) < 0x20) {
                out += Literal("\\u00");
                out += {C(kHex[c >> 4]), C(kHex[c & 0xF])};
            } else {
                out += c;
            }
        }
        out += C('"');
        return out;
    }

    LenientJson::Cursor<C> json_;
    const Text* id_;
    bool add_;
    Text quotedId_;
    std::vector<Frame> frames_;
};

bool HasUtf16Mark(Bytes file) { return file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE; }
bool HasUtf8Mark(Bytes file) { return file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF; }

// Only an id that is UTF-8 names anything: it must come back the same through wide text.
bool IsUtf8(std::string_view text) { return XString::ToUtf8(XString::FromUtf8(text)) == text; }

// The file's text after its mark, scanned; the edit written out when asked.
// Without writing, stillRecorded says whether the text scanned records the id.
template <typename C>
SettingsEdit Edit(Bytes file, std::size_t markBytes, std::basic_string_view<C> text, std::string_view idUtf8,
                  bool addExternalUninstall, bool write) {
    std::optional<std::basic_string<C>> id;
    if (IsUtf8(idUtf8)) {
        if constexpr (sizeof(C) == 1) {
            id.emplace(idUtf8);
        } else {
            id.emplace(XString::ToUtf16(XString::FromUtf8(idUtf8)));
        }
    }
    Scanner<C> scanner(text, id ? &*id : nullptr, addExternalUninstall);
    scanner.Run();
    SettingsEdit edit;
    edit.changed = !scanner.removed.empty() || !scanner.inserted.empty();
    edit.stillRecorded = scanner.records;
    if (!write) return edit;
    const std::wstring wideId = XString::FromUtf8(idUtf8);
    for (const Hit& hit : scanner.hits) {
        std::wstring member(hit.label, hit.label + std::char_traits<char>::length(hit.label));
        member += hit.element ? L"[" + wideId + L"]" : L"." + wideId;
        edit.members.push_back({false, std::move(member), {}});
    }
    if (!scanner.inserted.empty()) edit.members.push_back({true, L"extensions.external_uninstalls", wideId});
    if (!edit.changed) {
        edit.bytes.assign(file.begin(), file.end());
        return edit;
    }
    // One copy: the kept ranges of the file's own bytes, the new texts between them.
    std::size_t size = file.size();
    for (const Span& span : scanner.removed) size -= (span.end - span.begin) * sizeof(C);
    for (const auto& insertion : scanner.inserted) size += insertion.text.size() * sizeof(C);
    std::vector<std::uint8_t>& out = edit.bytes;
    out.reserve(size);
    std::stable_sort(scanner.inserted.begin(), scanner.inserted.end(),
                     [](const auto& a, const auto& b) { return a.at < b.at; });
    std::size_t from = 0;  // in units; the file's bytes of unit k begin at markBytes + k * sizeof(C)
    auto copyTo = [&](std::size_t to) {
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(markBytes + from * sizeof(C)),
                   file.begin() + static_cast<std::ptrdiff_t>(markBytes + to * sizeof(C)));
        from = to;
    };
    out.insert(out.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(markBytes));
    auto insertion = scanner.inserted.begin();
    auto insertUpTo = [&](std::size_t at) {
        for (; insertion != scanner.inserted.end() && insertion->at <= at; ++insertion) {
            copyTo(insertion->at);
            for (C c : insertion->text) {
                const auto unit = static_cast<std::make_unsigned_t<C>>(c);
                out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
                if constexpr (sizeof(C) == 2) out.push_back(static_cast<std::uint8_t>(unit >> 8));
            }
        }
    };
    for (const Span& span : scanner.removed) {
        insertUpTo(span.begin);
        copyTo(span.begin);
        from = span.end;
    }
    insertUpTo(text.size());
    copyTo(text.size());
    return edit;
}

SettingsEdit Scan(Bytes file, std::string_view idUtf8, bool addExternalUninstall, bool write) {
    if (HasUtf16Mark(file)) {
        if (file.size() % 2 != 0) throw PreferencesReadError("the UTF-16 text has an odd number of bytes");
        std::u16string units((file.size() - 2) / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
            units[i] = static_cast<char16_t>(file[2 + 2 * i] | (file[3 + 2 * i] << 8));
        }
        return Edit<char16_t>(file, 2, units, idUtf8, addExternalUninstall, write);
    }
    const std::size_t mark = HasUtf8Mark(file) ? 3 : 0;
    const std::string_view text(reinterpret_cast<const char*>(file.data()) + mark, file.size() - mark);
    return Edit<char>(file, mark, text, idUtf8, addExternalUninstall, write);
}

}  // namespace

SettingsEdit RemoveExtensionFromSettings(Bytes file, std::string_view idUtf8, bool addExternalUninstall) {
    SettingsEdit edit = Scan(file, idUtf8, addExternalUninstall, true);
    // Checked on the result itself, not taken from the plan: what the caller writes is what was checked.
    edit.stillRecorded = edit.changed && RecordsExtension(edit.bytes, idUtf8);
    return edit;
}

bool RecordsExtension(Bytes file, std::string_view idUtf8) { return Scan(file, idUtf8, false, false).stillRecorded; }

}  // namespace ChromeRules
