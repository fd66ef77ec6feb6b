#pragma once
// The start panel, shown when the station is started without a file: the
// configuration file (typed or chosen in the file dialog), the count, the
// protection and the log, in the operator's language. Start checks the count
// and that a file is named; the series' own checks follow in the start-up.

#include "framework/Dialog.h"
#include "cli/series/SeriesStart.h"
#include "station/StationArgs.h"

class CStartDlg : public CDialog {
public:
    // `initial` fills the fields (the command line's options, or the last try).
    CStartDlg(Lang lang, const StationArgs& initial);

    BOOL OnInitDialog() override;
    void OnOK() override;
    // The fields as the operator left them, once DoModal returned IDOK.
    const StationArgs& Chosen() const { return chosen; }

    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

private:
    static const MessageMapEntry messageEntries[];
    void OnBrowse();
    void SetItemText(int id, Msg key);
    CString ItemText(int id) const;

    Lang lang;
    StationArgs chosen;
};

