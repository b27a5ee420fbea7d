#pragma once
// TForm1, the main window: borderless, 639 x 659, centred, titled "Quillmere".

#include <windows.h>

#include "ui/BaseWindow_win.h"

// The registered number of the "QuillmereRestore" message, set when the main
// window is created.
extern UINT RestoreMessage;

class TForm1 : public TBaseWindow {
public:
    static constexpr int kClientWidth = 639;
    static constexpr int kClientHeight = 659;

    TForm1();
    ~TForm1() override;

    // Runs the show event, then makes the window visible.
    void Show();

    // The application-wide message hook: a restore request brings the program
    // back and to the front.
    void MessageEvent(MSG& message, bool& handled);

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum class TCloseAction { caNone, caFree };

    void CreateForm();
    void FormShow();
    void CloseForm(TCloseAction& action);
    void FormDestroy();
    LRESULT WMNCHitTest(WPARAM wParam, LPARAM lParam);
    void Paint();

    bool destroyed_ = false;
};
