// Identifiers of the program's resources.
#pragma once

inline constexpr unsigned IDD_ABOUTBOX = 100;
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr unsigned IDD_MAIN = 102;
inline constexpr unsigned IDR_MAINFRAME = 128;
// The low four bits are zero and the value is below 0xF000, as Windows needs for a command in the
// system menu: WM_SYSCOMMAND uses those four bits itself.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

inline constexpr int IDC_RACE_LIST = 1000;
inline constexpr int IDC_ODDS_KIND = 1001;
inline constexpr int IDC_ODDS_TIME = 1002;
inline constexpr int IDC_ENTRIES = 1003;
inline constexpr int IDC_SCRATCHED = 1004;
inline constexpr int IDC_ODDS_GRID = 1007;
inline constexpr int IDC_BRACKET = 1009;
inline constexpr int IDC_HORSE = 1010;
inline constexpr int IDC_CREATED = 1012;
