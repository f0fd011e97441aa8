// The main window keeps the shape of the original program on purpose: the
// race list is driven by raw CB_ messages, OnRadioHorse and OnRadioBracket
// have the same body, and SetOddsColor stays a member although it reads none.
// Whatever the window platform gets wrong is mended in the layer (winplat/),
// not here, so that this file stays a faithful reading of the program.
#include "ui/QuilloraDlg.h"

#include <string>
#include <vector>

#include "odds/cell.h"
#include "odds/grid.h"
#include "odds/intake.h"
#include "odds/race_text.h"
#include "ui/AboutDlg.h"

CQuilloraDlg::CQuilloraDlg(CWnd* pParent) : CDialog(CQuilloraDlg::IDD, pParent) {
    m_nBetKind = 0;
    // Without an application object the icon is loaded straight from the resource handle, so the
    // window can be constructed either way.
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME)
                          : ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
    m_nRaceCount = 0;
    m_nShownKind = odds::OddsTable::BracketQuinella;
}

CQuilloraDlg::~CQuilloraDlg() = default;

void CQuilloraDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CREATED, m_stCreated);
    DDX_Control(pDX, IDC_ODDS_GRID, m_stGrid);
    DDX_Control(pDX, IDC_ENTRIES, m_stEntries);
    DDX_Control(pDX, IDC_SCRATCHED, m_stScratched);
    DDX_Control(pDX, IDC_ODDS_KIND, m_stOddsKind);
    DDX_Control(pDX, IDC_ODDS_TIME, m_stOddsTime);
    DDX_Control(pDX, IDC_RACE_LIST, m_cbRace);
    // The number counts from 0 at IDC_BRACKET, the first button of its group, so the constructor's
    // 0 shows that button checked at start.
    DDX_Radio(pDX, IDC_BRACKET, m_nBetKind);
}

BEGIN_MESSAGE_MAP(CQuilloraDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_DROPFILES()
ON_CBN_SELCHANGE(IDC_RACE_LIST, OnSelchangeRaceCombo)
ON_BN_CLICKED(IDC_HORSE, OnRadioHorse)
ON_BN_CLICKED(IDC_BRACKET, OnRadioBracket)
END_MESSAGE_MAP()

BOOL CQuilloraDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which ties the control members to their controls; they
    // are not usable before it.
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        // An unknown string id leaves the text empty, and then the separator is left out too.
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    HICON hSmall =
        static_cast<HICON>(LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME),
                                     IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hSmall));

    // 90 is in tenths of a point, so both fonts are 9 point. DrawOdds hands them to the grid on
    // every draw.
    m_fontTitle.CreatePointFont(90, "ＭＳ ゴシック");
    m_fontCell.CreatePointFont(90, "ＭＳ ゴシック");

    return TRUE;
}

void CQuilloraDlg::OnSysCommand(UINT nID, LPARAM /*lParam*/) {
    // The system uses the low four bits of a WM_SYSCOMMAND id itself, so they are masked off
    // before comparing: 0xF012 becomes 0xF010. IDM_ABOUTBOX must therefore have those bits clear.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        Default();
    }
}

void CQuilloraDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        // Adding 1 rounds an odd remainder up: a client width of 37 and an icon of 32 give (37 -
        // 32 + 1) / 2 = 3.
        const int x = (rect.Width() - cxIcon + 1) / 2;
        const int y = (rect.Height() - cyIcon + 1) / 2;

        dc.DrawIcon(x, y, m_hIcon);
    } else {
        // Default handling comes first, so that the grid is drawn after it and not under it.
        Default();
        CPaintDC dc(&m_stGrid);
        DrawOdds(&dc);
    }
}

HCURSOR CQuilloraDlg::OnQueryDragIcon() { return m_hIcon; }

void CQuilloraDlg::OnDropFiles(HDROP hDropInfo) {
    const UINT nCount = DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    // Each name is fetched whole into a buffer of its own length.
    m_nRaceCount = odds::LoadDroppedFiles(
        nCount,
        [hDropInfo](unsigned index) {
            const UINT nLength = DragQueryFile(hDropInfo, index, nullptr, 0);
            std::vector<char> name(std::size_t(nLength) + 1, '\0');
            DragQueryFile(hDropInfo, index, name.data(), nLength + 1);
            return std::string(name.data(), nLength);
        },
        m_aRecords);
    // This frees the drop handle, so it must follow the load, whose callback still queries names
    // through it.
    DragFinish(hDropInfo);

    m_cbRace.SendMessage(CB_RESETCONTENT);
    for (int j = 0; j < m_nRaceCount; ++j) {
        const CString label = RaceLabel(m_aRecords[j]);
        // The list may place an entry elsewhere than at j, for instance when it sorts, so the
        // store index is attached at the position the list returns.
        const LRESULT pos =
            m_cbRace.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCTSTR(label)));
        m_cbRace.SendMessage(CB_SETITEMDATA, WPARAM(pos), LPARAM(j));
    }
    m_nCurRace = 0;
    m_cbRace.SendMessage(CB_SETCURSEL, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the handler is called directly to fill the labels
    // and draw the grid.
    OnSelchangeRaceCombo();
}

void CQuilloraDlg::OnSelchangeRaceCombo() {
    const LRESULT sel = m_cbRace.SendMessage(CB_GETCURSEL);
    // With nothing selected, as when the list is empty, the labels and the grid stay as they are.
    if (sel == CB_ERR) return;
    m_nCurRace = int(m_cbRace.SendMessage(CB_GETITEMDATA, WPARAM(sel)));

    const RaceSummary summary = SummarizeRace(m_aRecords[m_nCurRace]);
    m_stOddsKind.SetWindowText(summary.oddsKind);
    m_stOddsTime.SetWindowText(summary.oddsTime);
    m_stEntries.SetWindowText(summary.entries);
    m_stScratched.SetWindowText(summary.scratched);
    m_stCreated.SetWindowText(summary.created);

    CClientDC dc(&m_stGrid);
    DrawOdds(&dc);
}

void CQuilloraDlg::OnRadioHorse() {
    // UpdateData copies the checked button into m_nBetKind, so it must precede the comparison. A
    // click that leaves the table unchanged draws nothing.
    UpdateData(TRUE);
    if (odds::TableOfBetKind(m_nBetKind) == m_nShownKind) return;
    m_nShownKind = odds::TableOfBetKind(m_nBetKind);
    CClientDC dc(&m_stGrid);
    DrawOdds(&dc);
}

void CQuilloraDlg::OnRadioBracket() {
    UpdateData(TRUE);
    if (odds::TableOfBetKind(m_nBetKind) == m_nShownKind) return;
    m_nShownKind = odds::TableOfBetKind(m_nBetKind);
    CClientDC dc(&m_stGrid);
    DrawOdds(&dc);
}

// Gathers the view afresh from the members on each call, so callers set m_nCurRace and
// m_nShownKind before drawing.
void CQuilloraDlg::DrawOdds(CDC* pDC) {
    odds::GridView view;
    view.records = m_aRecords;
    view.raceCount = m_nRaceCount;
    view.curRace = m_nCurRace;
    view.shownTable = m_nShownKind;
    view.titleFont = &m_fontTitle;
    view.cellFont = &m_fontCell;
    m_stGrid.GetClientRect(&view.client);
    odds::DrawGrid(pDC, view);
}

void CQuilloraDlg::SetOddsColor(CDC* pDC, double dValue) { odds::SetOddsColor(pDC, dValue); }
