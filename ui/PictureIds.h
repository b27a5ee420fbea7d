#pragma once
// Resource IDs of the program's pictures, drawn by scripts/make-pictures.sh into
// assets/pictures/ and built into the program from assets/pictures.rc. The
// resource script includes this header too, so it holds nothing but #defines.

// Backgrounds, one per window at its client size: 24-bit bitmaps whose corners
// are the key colour RGB(146, 146, 146), with the red title band along the top.
#define QM_PICTURE_MAIN_BACKGROUND 100         /* 639 x 659 */
#define QM_PICTURE_INFORMATION_BACKGROUND 101  /* 350 x 200 */
#define QM_PICTURE_CONFIRMATION_BACKGROUND 102 /* 350 x 200 */
#define QM_PICTURE_WAIT_BACKGROUND 103         /* 350 x 200 */
#define QM_PICTURE_ABOUT_BACKGROUND 104        /* 410 x 235 */
#define QM_PICTURE_PROMOTION_BACKGROUND 105    /* 440 x 330 */

// Picture buttons: the A picture (normal) and the B picture (under the mouse).
#define QM_PICTURE_BUTTON_A 110          /* 116 x 26, the label is drawn on it */
#define QM_PICTURE_BUTTON_B 111
#define QM_PICTURE_TOP_ABOUT_A 112       /* 22 x 21, with their marks */
#define QM_PICTURE_TOP_ABOUT_B 113
#define QM_PICTURE_TOP_MINIMIZE_A 114
#define QM_PICTURE_TOP_MINIMIZE_B 115
#define QM_PICTURE_TOP_CLOSE_A 116
#define QM_PICTURE_TOP_CLOSE_B 117

#define QM_PICTURE_LOGO 120              /* 64 x 64 */

// The list's default pictures, 32 x 32 with an alpha channel (32-bit), in the
// order of the image list: Chrome, Firefox, installed program, Internet Explorer,
// Edge.
#define QM_PICTURE_LIST_CHROME 130
#define QM_PICTURE_LIST_FIREFOX 131
#define QM_PICTURE_LIST_PROGRAM 132
#define QM_PICTURE_LIST_IE 133
#define QM_PICTURE_LIST_EDGE 134
