// The main window, which holds all of the program's state.
//
// How data flows: a drop on the window gives file names (OnDropFiles); the
// intake reads their records into the race store (m_aRecords, m_nRaceCount);
// the race list is rebuilt from the store, each entry carrying its record's
// store index, and its first entry is chosen; the choice fills the five
// summary labels from that record (OnSelchangeRaceCombo); then the grid is
// drawn (DrawOdds): the win column and the triangle of m_nShownKind, which the
// two bet-kind buttons switch. Every paint of the window draws the grid again.
#pragma once

#include "odds/record.h"
#include "odds/table.h"
#include "res/resource.h"
#include "winplat/qt/window.h"

class CQuilloraDlg : public CDialog {
public:
    explicit CQuilloraDlg(CWnd* pParent = nullptr);
    ~CQuilloraDlg() override;

    enum { IDD = IDD_MAIN };

    // Draws the whole grid into a context of the grid control.
    void DrawOdds(CDC* pDC);
    void SetOddsColor(CDC* pDC, double dValue);

    // The pair table the grid shows; m_nBetKind, the number DDX_Radio gives
    // the two buttons, turns into it when they switch.
    odds::OddsTable m_nShownKind;
    CFont m_fontTitle;
    CFont m_fontCell;
    int m_nCurRace;
    int m_nRaceCount;
    odds::RaceRecord m_aRecords[odds::kStoreSlots];
    CStatic m_stCreated;
    CStatic m_stGrid;
    CStatic m_stEntries;
    CStatic m_stScratched;
    CStatic m_stOddsKind;
    CStatic m_stOddsTime;
    CComboBox m_cbRace;
    int m_nBetKind;
    HICON m_hIcon;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnDropFiles(HDROP hDropInfo);
    void OnSelchangeRaceCombo();
    void OnRadioHorse();
    void OnRadioBracket();

    DECLARE_MESSAGE_MAP()
};
