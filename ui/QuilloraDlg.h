// The main window: race store, race list, summary labels and the odds grid.
#pragma once

#include "odds/record.h"
#include "res/resource.h"
#include "ui/platform/window.h"

class CQuilloraDlg : public CDialog {
public:
    explicit CQuilloraDlg(CWnd* pParent = nullptr);
    ~CQuilloraDlg() override;

    enum { IDD = IDD_MAIN };

    // Draws the whole grid into a context of the grid control.
    void DrawOdds(CDC* pDC);
    void SetOddsColor(CDC* pDC, double dValue);

    int m_nShownKind;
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
