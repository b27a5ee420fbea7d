#pragma once
// What a modal window answers when it closes. The numbers are the ones Windows
// gives the standard dialog buttons (IDOK, IDCANCEL, IDYES, IDNO), so a button
// with one of those IDs can hand its ID over as the answer.

enum TModalResult : int {
    mrNone = 0,  // still showing
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
};
