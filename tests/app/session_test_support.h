#pragma once
// A session under test: dialogs answered from queues, windows, focus and
// computations recorded, messages and report lines collected.

#include "app/session.h"
#include "common/queued_answers.h"
#include "common/test_support.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::test {

inline std::string AppData(const std::string& name) { return DataPath("app/" + name); }

// The displays, closings, focus and computations the session shows,
// recorded; the dialogs a front end opens, answered from queues.
class FakeUi : public SessionUi {
public:
    std::deque<std::optional<std::string>> files;
    std::optional<int> integer;
    std::vector<FileRequest> requests;
    std::vector<IntegerRequest> integerRequests;
    std::vector<Display> shown;
    std::vector<Stage> closedViews;
    std::vector<Question> withdrawn;
    std::vector<Control> focused;
    int started = 0, finished = 0;
    std::function<void()> duringComputation;

    std::optional<std::string> AskFileName(const FileRequest& r) { return NextAnswer(files, requests, r); }
    std::optional<int> AskInteger(const IntegerRequest& r)
    {
        integerRequests.push_back(r);
        return integer;
    }
    void Show(Display d) override { shown.push_back(d); }
    void CloseViews(Stage from) override { closedViews.push_back(from); }
    void Withdraw(Question q) override { withdrawn.push_back(q); }
    void Focus(Control c) override { focused.push_back(c); }
    void ComputationStarted() override
    {
        ++started;
        if (duringComputation)
            duringComputation();
    }
    void ComputationFinished() override { ++finished; }
};

struct SessionHarness {
    FakeUi ui;
    RecordingErrors errors;
    RecordingProgress progress;
    ReportLines report;
    Session s{ui, errors, progress, report.proc(), nullptr};

    // The commands with a dialog, as the main window runs them: the dialog
    // (answered from the queues) and then the command with its answer.
    void LoadBlock1()
    {
        if (auto path = ui.AskFileName(s.Block1Request()))
            s.LoadBlock1(*path);
    }
    void LoadData2()
    {
        if (auto path = ui.AskFileName(s.BeginLoadData2()))
            s.LoadData2(*path);
    }
    void OpenLinks(int dataset)
    {
        if (auto path = ui.AskFileName(s.LinksRequest(dataset)))
            s.OpenLinks(dataset, *path);
        else
            s.ForgetLinks(dataset);
    }
    void Save(SaveItem item)
    {
        if (auto request = s.SaveRequest(item))
            if (auto path = ui.AskFileName(*request))
                s.Save(item, *path);
    }
    void Dimensions() { s.SetDimensions(ui.AskInteger(s.DimensionsRequest())); }
    void Permutations()
    {
        if (auto n = ui.AskInteger(s.PermutationsRequest()))
            s.SetPermutations(*n);
    }

    // Loads a file through the first or second load button (a path that is
    // not below the fixtures folder is taken as it is).
    void Load1(const std::string& name)
    {
        ui.files.push_back(Fixture(name));
        LoadBlock1();
    }
    void Load2(const std::string& name)
    {
        ui.files.push_back(Fixture(name));
        LoadData2();
    }
    bool Reported(const std::string& line) const
    {
        return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
    }

private:
    static std::string Fixture(const std::string& name) { return name.front() == '/' ? name : AppData(name); }
};

} // namespace korvane::test
