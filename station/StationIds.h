#pragma once
// The resource and control ids of veltor-station.exe (its own resources,
// station/station.rc). The icon keeps the program family's id.
#define IDI_STATION 128
#define IDD_STATION_START 200

// The start panel's controls.
#define IDC_START_FILE_LABEL 1100
#define IDC_START_FILE 1101
#define IDC_START_BROWSE 1102
#define IDC_START_COUNT_LABEL 1103
#define IDC_START_COUNT 1104
#define IDC_START_READ_WRITE 1105
#define IDC_START_READ_ONLY 1106
#define IDC_START_LOG_LABEL 1107
#define IDC_START_LOG 1108
// The protection radios, a contiguous group.
#define IDC_START_PROTECT_FIRST IDC_START_READ_WRITE
#define IDC_START_PROTECT_LAST IDC_START_READ_ONLY

// The station window's fields: read by the Wine test across processes.
#define IDC_STATION_STATUS 1200
#define IDC_STATION_GOOD 1201
#define IDC_STATION_FAILED 1202
#define IDC_STATION_RECENT 1203
#define IDC_STATION_STOP 1204
