// Resource ids of the program. The values are fixed: dialog templates, menu,
// string, icon, bitmaps, controls and commands keep these numbers.
#pragma once

#define IDD_ABOUTBOX            100
#define IDS_ABOUTBOX            101
#define IDD_VELTOR_DIALOG       102
#define IDR_MAINFRAME           128
#define IDB_BACKGROUND          129
#define IDM_MAINMENU            130
#define IDB_BUTTON_STRIP        131

#define IDC_UID_GROUP_LABEL     1000
#define IDC_SEED_COUNT_LABEL    1001
#define IDC_SEED_EDIT           1002
#define IDC_GENERATE_UID_BUTTON 1003
#define IDC_PROTECT_MODE_LABEL  1004
#define IDC_READ_WRITE_RADIO    1005
#define IDC_READ_ONLY_RADIO     1006
#define IDC_DATA_GROUP_LABEL    1007
#define IDC_USER_ID_LABEL       1008
#define IDC_USER_ID_EDIT        1009
#define IDC_CHECK_USER_ID_BUTTON 1010
#define IDC_BLOCK_RADIO_0       1011
#define IDC_BLOCK_RADIO_1       1012
#define IDC_BLOCK_RADIO_2       1013
#define IDC_BLOCK_RADIO_3       1014
#define IDC_BLOCK_RADIO_4       1015
#define IDC_DATA_EDIT           1016
#define IDC_READ_BUTTON         1017
#define IDC_WRITE_BUTTON        1018

#define IDM_EXIT                32773
#define IDM_OPEN_CONFIG         32775
#define IDM_SAVE_CONFIG         32776
#define IDM_ABOUT               32777

// System-menu command of the About entry; any id whose bits above the low four
// equal it opens the About box.
#define IDM_ABOUTBOX            0x0010
