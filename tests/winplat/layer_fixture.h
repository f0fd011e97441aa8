// A dialog of the tests' own over the window layer: its template, its routing
// and what its handlers saw.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <string>
#include <vector>

#include "qt_private.h"
#include "winplat/base/resource.h"
#include "winplat/qt/window.h"

namespace layertest {

// Equal to kRadioA without a clash: this number names a dialog template, the other a control
// inside it.
inline constexpr UINT kDialog = 300;
inline constexpr UINT kString = 7;
inline constexpr int kSorted = 200;
inline constexpr int kUnsorted = 201;
inline constexpr int kRadioA = 300;
inline constexpr int kRadioB = 301;
inline constexpr int kRadioC = 302;
inline constexpr int kRadioOther = 303;
inline constexpr int kPlainLabel = 310;
inline constexpr int kFrame = 400;
inline constexpr int kPrefixed = 500;
inline constexpr int kNoPrefix = 501;
inline constexpr int kAccessKey = 502;
inline constexpr int kGroupBox = 520;
inline constexpr UINT kAppCommand = 0x0040;

const winplat::ResourceModule& Module();

// Handlers only record what reached them, and the tests read the records. The callbacks let one
// test change painting or dropping without a class of its own.
class LayerDlg : public CDialog {
public:
    LayerDlg() : CDialog(kDialog) {}

    CComboBox m_cbSorted;
    CStatic m_stFrame;
    int m_nRadio = 0;

    int selChanges = 0;
    // Neither a position nor CB_ERR, so it shows that the handler has not run.
    int selAtChange = -2;
    int clicksB = 0;
    // This and the next flag start opposite to the state expected after B is clicked, so a handler
    // that never ran cannot look right.
    bool bCheckedAtClick = false;
    bool aCheckedAtClick = true;
    std::vector<UINT> sysCommands;
    // When false, a system command is recorded but goes no further.
    bool defaultSysCommands = true;
    std::function<void(LayerDlg&)> onPaint;
    std::function<void(HDROP)> onDrop;
    int paints = 0;

    using CDialog::UpdateData;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        // These two calls tie the members to their controls, so both members are usable only after
        // the dialog is created.
        DDX_Control(pDX, kSorted, m_cbSorted);
        DDX_Control(pDX, kFrame, m_stFrame);
        DDX_Radio(pDX, kRadioA, m_nRadio);
    }
    void OnSelchange() {
        ++selChanges;
        selAtChange = m_cbSorted.GetCurSel();
    }
    void OnClickB() {
        ++clicksB;
        bCheckedAtClick = static_cast<CButton*>(GetDlgItem(kRadioB))->GetCheck() == BST_CHECKED;
        aCheckedAtClick = static_cast<CButton*>(GetDlgItem(kRadioA))->GetCheck() == BST_CHECKED;
    }
    void OnSysCommand(UINT nID, LPARAM) {
        sysCommands.push_back(nID);
        if (defaultSysCommands) Default();
    }
    void OnPaint() {
        ++paints;
        // A callback takes the place of the default painting; one that still wants it calls
        // Default itself.
        if (onPaint)
            onPaint(*this);
        else
            Default();
    }
    void OnDropFiles(HDROP h) {
        if (onDrop) onDrop(h);
        // Ends the drop after the callback, which must therefore copy what it needs and not keep
        // the handle.
        DragFinish(h);
    }

    DECLARE_MESSAGE_MAP()
};

// Registers the tests' module and creates the dialog, shown.
class LayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes first because Create looks the template up by its number. Running the
        // events afterwards lets the first paints finish before a test counts anything.
        winplat::RegisterResources(&Module());
        ASSERT_TRUE(dlg.Create(kDialog));
        QApplication::processEvents();
    }
    // Takes only ids of the template, as the child found is used unchecked.
    QWidget* Control(int id) { return dlg.impl()->child(id)->widget; }
    LayerDlg dlg;
};

}  // namespace layertest
