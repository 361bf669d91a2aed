#pragma once
// Shared set-up of the panel logic tests: a recording host that, like the
// main frame, passes the document's panel refreshes on to the panels under
// test, so a handler meets the same mid-way refreshes as in the program.

#include <functional>

#include "DocFixtures.h"
#include "platform/RecordingHostServices.h"

// Forwards RefreshPanels to the installed callback after recording it.
class CRefreshingHost : public CRecordingHostServices {
public:
    void RefreshPanels(unsigned panels) override {
        CRecordingHostServices::RefreshPanels(panels);
        if (onRefresh) onRefresh(panels);
    }
    std::function<void(unsigned)> onRefresh;
};

// DocTest with the refreshing host installed in place of the plain one.
class PanelTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        SetHost(&refreshingHost);
    }
    void TearDown() override {
        refreshingHost.onRefresh = nullptr;
        SetHost(&host.host);
        DocTest::TearDown();
    }

    int HistorySize() const { return doc.history.GetSize(); }
    std::string LastLabel() const { return doc.history.GetAt(doc.history.GetSize() - 1)->name; }
    static int SelectedTriangles(const CGroup* group) {
        int count = 0;
        for (const CTriangle* triangle : group->triangles)
            if (triangle->selected) ++count;
        return count;
    }

    CRefreshingHost refreshingHost;
};
