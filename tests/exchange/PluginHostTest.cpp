// MilkShape3D-style plug-ins: discovery in scratch program folders made of
// the test plug-ins built beside msModelLib.so (build/plugins), and the
// plug-in command: export of a cube with seams, import of two meshes, and
// plug-ins that fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "../document/DocFixtures.h"
#include "../platform/InChildProcess.h"
#include "CurrentDirectory.h"
#include "exchange/MsPlugIn.h"
#include "exchange/PluginHost.h"
#include "model/Triangle.h"
#include "resources/CommandIds.h"

namespace {

const std::string kBuilt = ZELK_PLUGIN_DIR;
// A shared object of the system that has nothing of the model library.
const std::string kOtherLibrary = "/usr/lib/x86_64-linux-gnu/libz.so.1";

// The time each plug-in gets to answer where every plug-in of the test
// answers. One takes milliseconds, but on a machine whose cores are shared
// (the suite's other tests and the plug-ins they start) its child may wait
// seconds for them: whether it is listed must not depend on that. A plug-in
// that answers ends its examination at once, whatever the limit.
constexpr double kAnsweringSeconds = 60.0;
// The editor's own limit, which the tests of plug-ins that never answer use
// (a test costs it), and the text of their lines.
constexpr double kEditorSeconds = 5.0;
const char* const kEditorLimitText = "5 s";

class PluginHostTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        // Whatever an earlier test in this process (the fuzz seed replay,
        // say) set it to.
        SetPluginDiscoverySeconds(kAnsweringSeconds);
        folder = TempPath("program");
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // Whatever runs next in this process starts from the editor's limit.
        SetPluginDiscoverySeconds(kEditorSeconds);
        DocTest::TearDown();
    }

    // The line of a plug-in of the folder left out for want of an answer
    // within the editor's limit.
    std::string SilentLine(const std::string& name) const {
        return "plug-in " + folder + "/" + name + " left out: it did not answer within " + kEditorLimitText + "\n";
    }

    // Places a built library in the scratch program folder under a name.
    void Place(const std::string& built, const std::string& name) {
        const std::string target = built.front() == '/' ? built : kBuilt + "/" + built;
        std::filesystem::create_symlink(target, folder + "/" + name);
    }
    void PlaceLibrary() { Place("msModelLib.so", "msModelLib.so"); }

    // The record of the plug-in file name, from a discovery of the folder.
    msPluginInfo RecordOf(const std::string& name) {
        for (const msPluginInfo& record : DiscoverPlugins(folder).plugins)
            if (record.dllName == name) return record;
        ADD_FAILURE() << name << " not found";
        return {};
    }

    // A cube whose six faces are mapped on their own: each corner vertex
    // carries three texture coordinates, so the plug-in gets three vertices.
    CGroup* AddSeamedCube() {
        CGroup* cube = doctest::AddCube(doc, "Box 1");
        for (int t = 0; t < cube->triangles.GetSize(); ++t) {
            CTriangle* triangle = cube->triangles.GetAt(t);
            for (int c = 0; c < 3; ++c)
                triangle->texCoords[c] = CTexCoord(static_cast<float>(t / 2),
                                                   static_cast<float>(doc.GetVertexIndex(triangle->vertices[c])));
        }
        return cube;
    }

    // The list positions of the selected-vertex list's vertices, in its order.
    std::vector<int> SelectedPositions() const {
        std::vector<int> positions;
        for (CVertex* vertex : doctest::SelectedList(doc)) positions.push_back(doc.GetVertexIndex(vertex));
        return positions;
    }

    std::string folder;
};

// --- discovery -----------------------------------------------------------------------

TEST_F(PluginHostTest, Discovery) {
    struct SExpected {
        std::string name;
        std::string title;
        int type;
        int command;
    };
    struct Case {
        const char* what;
        bool library;
        std::vector<std::pair<std::string, std::string>> files;  // built file, name in the folder
        std::vector<SExpected> expected;
    };
    const Case cases[] = {
        {"no model library", false, {{"msTestImport.so", "msA.so"}}, {}},
        {"only the model library", true, {}, {}},
        // A shared object of that name that lacks the library's functions is no library.
        {"a model library without its functions", false, {{kOtherLibrary, "msModelLib.so"}, {"msTestImport.so", "msA.so"}}, {}},
        {"unusable plug-ins are skipped",
         true,
         {{"msTestType3.so", "msType3.so"}, {"msTestNoEntry.so", "msNoEntry.so"}, {"msTestNull.so", "msNull.so"}},
         {}},
        {"imports and exports in name order",
         true,
         {{"msTestExport.so", "msC.so"}, {"msTestImport.so", "msB.so"}, {"msTestImport.so", "msA.so"},
          {"msTestImport.so", "notAPlugin.so"}, {"msTestImport.so", "msWrongSuffix.dll"}},
         {{"msA.so", "Test Import...", 1, ID_PLUGIN_FIRST},
          {"msB.so", "Test Import...", 1, ID_PLUGIN_FIRST + 1},
          {"msC.so", "Test Export...", 2, ID_PLUGIN_FIRST + 2}}},
        {"names in any case; the library's only exactly",
         true,
         {{"msTestImport.so", "MSMODELLIB.so"}, {"msTestExport.so", "MsUpper.SO"}},
         {{"MSMODELLIB.so", "Test Import...", 1, ID_PLUGIN_FIRST}, {"MsUpper.SO", "Test Export...", 2, ID_PLUGIN_FIRST + 1}}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of its own per case: the loader knows a library by the
        // path it was opened with, as long as it stays loaded.
        folder = TempPath("program" + std::to_string(++number));
        std::filesystem::create_directories(folder);
        if (c.library) PlaceLibrary();
        for (const auto& [built, name] : c.files) Place(built, name);
        testing::internal::CaptureStderr();
        const SPluginDiscovery found = DiscoverPlugins(folder);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(found.libraryFound, c.library);
        ASSERT_EQ(found.plugins.size(), c.expected.size()) << errors;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(found.plugins[i].dllName, c.expected[i].name);
            EXPECT_EQ(found.plugins[i].title, c.expected[i].title);
            EXPECT_EQ(found.plugins[i].type, c.expected[i].type);
            EXPECT_EQ(found.plugins[i].command, c.expected[i].command);
        }
    }
}

TEST_F(PluginHostTest, PlugInsThatCrashOrHangWhenExaminedAreLeftOutAndTheRestFound) {
    SetPluginDiscoverySeconds(kEditorSeconds);
    PlaceLibrary();
    Place("msTestCrashing.so", "msA.so");
    Place("msTestImport.so", "msB.so");
    Place("msTestHanging.so", "msC.so");
    Place("msTestExport.so", "msD.so");
    testing::internal::CaptureStderr();
    const SPluginDiscovery found = DiscoverPlugins(folder);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(found.plugins.size(), 2u) << errors;
    EXPECT_EQ(found.plugins[0].dllName, "msB.so");
    EXPECT_EQ(found.plugins[0].title, "Test Import...");
    EXPECT_EQ(found.plugins[0].command, ID_PLUGIN_FIRST);
    EXPECT_EQ(found.plugins[1].dllName, "msD.so");
    EXPECT_EQ(found.plugins[1].command, ID_PLUGIN_FIRST + 1);
    EXPECT_NE(errors.find("plug-in " + folder + "/msA.so left out: it crashed when examined\n"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find(SilentLine("msC.so")), std::string::npos) << errors;
    // The usable ones stay silent, and the plug-in found still runs in this process.
    EXPECT_EQ(errors.find("msB.so"), std::string::npos);
    RunPluginCommand(folder, found.plugins[0], doc);
    EXPECT_NE(doc.FindGroupByName("first"), nullptr);
}

// The marks the silent test plug-ins leave in a folder of their own (their
// process ids), for the plug-ins run with the variables set here.
class MarkedPluginsTest : public PluginHostTest {
protected:
    void SetUp() override {
        PluginHostTest::SetUp();
        marks = TempPath("marks");
        std::filesystem::create_directories(marks);
        setenv("ZELK_PLUGIN_MARKS", marks.c_str(), 1);
        PlaceLibrary();
    }
    void TearDown() override {
        unsetenv("ZELK_PLUGIN_MARKS");
        unsetenv("ZELK_PLUGIN_MARKED");
        PluginHostTest::TearDown();
    }

    // The process ids of the marks left so far.
    std::vector<pid_t> MarkedProcesses() const {
        std::vector<pid_t> marked;
        for (const auto& entry : std::filesystem::directory_iterator(marks))
            if (entry.path().extension().empty()) marked.push_back(std::stoi(entry.path().filename().string()));
        return marked;
    }

    // Whether the process of a mark still holds its lock.
    bool MarkIsHeld(pid_t process) const {
        const int fd = open((marks + "/" + std::to_string(process)).c_str(), O_RDONLY);
        if (fd < 0) return false;
        const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
        close(fd);
        return held;
    }

    std::string marks;
};

// Three plug-ins that never answer and one that answers only while the three
// are alive beside it: found only when they are all examined at once, within
// one deadline instead of one after another.
TEST_F(MarkedPluginsTest, SilentPlugInsAreExaminedSideBySide) {
    SetPluginDiscoverySeconds(kEditorSeconds);
    setenv("ZELK_PLUGIN_MARKED", "3", 1);
    for (const char* name : {"msA.so", "msB.so", "msC.so"}) Place("msTestHanging.so", name);
    Place("msTestSideBySide.so", "msD.so");
    testing::internal::CaptureStderr();
    const SPluginDiscovery found = DiscoverPlugins(folder);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(found.plugins.size(), 1u) << errors;
    EXPECT_EQ(found.plugins[0].dllName, "msD.so");
    EXPECT_EQ(found.plugins[0].title, "Side By Side Import...");
    for (const char* name : {"msA.so", "msB.so", "msC.so"})
        EXPECT_NE(errors.find(SilentLine(name)), std::string::npos) << errors;
    // Every child has ended by the time discovery returns.
    const std::vector<pid_t> marked = MarkedProcesses();
    EXPECT_EQ(marked.size(), 3u);
    for (pid_t process : marked) EXPECT_FALSE(MarkIsHeld(process)) << process;
}

// Many plug-ins that never answer do not keep a real one from being
// examined, however they sort: all of them together cost the one deadline,
// and the real one sorting last is found.
TEST_F(MarkedPluginsTest, EveryPlugInIsExaminedBesideManyThatNeverAnswer) {
    SetPluginDiscoverySeconds(kEditorSeconds);
    std::vector<std::string> silent;
    for (char name = 'A'; name <= 'T'; ++name) silent.push_back(std::string("ms") + name + ".so");
    for (const std::string& name : silent) Place("msTestHanging.so", name);
    Place("msTestImport.so", "msZ.so");
    testing::internal::CaptureStderr();
    const SPluginDiscovery found = DiscoverPlugins(folder);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(found.plugins.size(), 1u) << errors;
    EXPECT_EQ(found.plugins[0].dllName, "msZ.so");
    EXPECT_EQ(found.plugins[0].title, "Test Import...");
    for (const std::string& name : silent) EXPECT_NE(errors.find(SilentLine(name)), std::string::npos) << errors;
    // Every child that got as far as its mark has ended (on a slow machine
    // a child may be stopped at the deadline before it leaves one).
    const std::vector<pid_t> marked = MarkedProcesses();
    EXPECT_LE(marked.size(), silent.size());
    for (pid_t process : marked) EXPECT_FALSE(MarkIsHeld(process)) << process;
}

// A plug-in whose creation starts a helper process that keeps the answer's
// pipe open is listed from its whole answer, not left out for the pipe that
// never ends; the helper is stopped with the child that examined it.
TEST_F(MarkedPluginsTest, APlugInStartingAHelperProcessIsListedAndItsHelperStopped) {
    Place("msTestHelper.so", "msA.so");
    Place("msTestExport.so", "msB.so");
    testing::internal::CaptureStderr();
    const SPluginDiscovery found = DiscoverPlugins(folder);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(found.plugins.size(), 2u) << errors;
    EXPECT_EQ(found.plugins[0].dllName, "msA.so");
    EXPECT_EQ(found.plugins[0].title, "Helper Import...");
    EXPECT_EQ(found.plugins[0].type, CMsPlugIn::eTypeImport);
    EXPECT_EQ(found.plugins[1].dllName, "msB.so");
    EXPECT_EQ(errors.find("left out"), std::string::npos) << errors;
    const std::vector<pid_t> marked = MarkedProcesses();
    ASSERT_EQ(marked.size(), 1u);
    // It was stopped; its end (and the lock's release) follows the signal,
    // within a minute however busy the cores are.
    bool held = true;
    for (int tries = 0; tries < 6000 && held; ++tries) {
        held = MarkIsHeld(marked[0]);
        if (held) usleep(10000);
    }
    EXPECT_FALSE(held) << "the helper outlived the examination";
}

// An editor killed while a plug-in is being examined takes the child that
// examines it along: the child, handed to this process (a subreaper) when
// the editor is gone, ends without anyone stopping it.
TEST_F(MarkedPluginsTest, AChildExaminingAPlugInEndsWithTheEditor) {
    Place("msTestHanging.so", "msA.so");
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // This process stays a subreaper only for this test, however it ends.
    struct SSubreaperUntilEnd {
        ~SSubreaperUntilEnd() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } subreaper;
    const pid_t editor = fork();
    ASSERT_GE(editor, 0);
    if (editor == 0) {
        SetPluginDiscoverySeconds(600.0);
        DiscoverPlugins(folder);
        _exit(0);
    }
    std::vector<pid_t> marked;
    for (int tries = 0; tries < 6000 && marked.empty(); ++tries) {
        marked = MarkedProcesses();
        if (marked.empty()) usleep(10000);
    }
    kill(editor, SIGKILL);
    waitpid(editor, nullptr, 0);
    ASSERT_EQ(marked.size(), 1u) << "the plug-in was not examined";
    int status = 0;
    pid_t ended = 0;
    for (int tries = 0; tries < 3000 && ended == 0; ++tries) {
        ended = waitpid(marked[0], &status, WNOHANG);
        if (ended == 0) usleep(10000);
    }
    if (ended == 0) {
        kill(marked[0], SIGKILL);
        waitpid(marked[0], nullptr, 0);
    }
    ASSERT_EQ(ended, marked[0]) << "the child outlived the editor";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// --- many plug-ins, and the editor's own limits --------------------------------------

// A folder of many plug-ins named "ms0000.so" onwards: a real export first,
// a real import last, and between them real imports, with every crashEvery-th
// one crashing and every silentEvery-th (counted from 5) never answering
// (0: none).
struct SManyPlugins {
    std::vector<std::string> real;  // the names that must be listed, in order
    std::vector<std::string> crashing;
    std::vector<std::string> silent;
};

// Discovery run in a child process with a file limit (as under `ulimit -n`)
// and `held` more descriptors open: a line "name\ttype\ttitle\tcommand" per
// plug-in listed, then "--" and what it wrote to standard error.
std::string DiscoverUnderFileLimit(const std::string& folder, rlim_t files, int held) {
    return childtest::RunInChildProcess([&] {
        char pattern[] = "/tmp/zelk-discovery-errors-XXXXXX";
        const int file = mkstemp(pattern);
        if (file < 0) return std::string("no file for errors");
        close(file);
        if (!childtest::RedirectTo(STDERR_FILENO, pattern) || !childtest::LimitOpenFiles(files))
            return std::string("no limit");
        for (int i = 0; i < held; ++i)
            if (open("/dev/null", O_RDONLY) < 0) return std::string("no descriptor to hold");
        std::string text;
        for (const msPluginInfo& record : DiscoverPlugins(folder).plugins)
            text += record.dllName + "\t" + std::to_string(record.type) + "\t" + record.title + "\t" +
                    std::to_string(record.command) + "\n";
        text += "--\n" + childtest::FileText(pattern);
        unlink(pattern);
        return text;
    });
}

// The records of DiscoverUnderFileLimit's report, and its standard error.
SPluginDiscovery ParseDiscoveryReport(const std::string& report, std::string& errors) {
    SPluginDiscovery found;
    const size_t end = report.find("--\n");
    if (end == std::string::npos) {
        errors = report;
        return found;
    }
    std::istringstream lines(report.substr(0, end));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        msPluginInfo record;
        std::string type, command;
        std::getline(fields, record.dllName, '\t');
        std::getline(fields, type, '\t');
        std::getline(fields, record.title, '\t');
        std::getline(fields, command);
        record.type = std::atoi(type.c_str());
        record.command = std::atoi(command.c_str());
        found.plugins.push_back(record);
    }
    found.libraryFound = true;
    errors = report.substr(end + 3);
    return found;
}

class ManyPluginsTest : public PluginHostTest {
protected:
    SManyPlugins PlaceMany(size_t count, size_t crashEvery, size_t silentEvery) {
        PlaceLibrary();
        SManyPlugins placed;
        for (size_t i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "ms%04zu.so", i);
            const bool inside = i > 0 && i + 1 < count;
            if (inside && crashEvery > 0 && i % crashEvery == 0) {
                Place("msTestCrashing.so", name);
                placed.crashing.push_back(name);
            } else if (inside && silentEvery > 0 && i % silentEvery == 5 % silentEvery) {
                Place("msTestHanging.so", name);
                placed.silent.push_back(name);
            } else {
                Place(i == 0 ? "msTestExport.so" : "msTestImport.so", name);
                placed.real.push_back(name);
            }
        }
        return placed;
    }

    // Checks that discovery found exactly the real plug-ins, in order and
    // numbered, and left out the others, each with its line.
    void ExpectFound(const SManyPlugins& placed, const SPluginDiscovery& found, const std::string& errors) {
        ASSERT_EQ(found.plugins.size(), placed.real.size()) << errors.substr(0, 2000);
        for (size_t i = 0; i < placed.real.size(); ++i) {
            const msPluginInfo& record = found.plugins[i];
            ASSERT_EQ(record.dllName, placed.real[i]);
            EXPECT_EQ(record.type, i == 0 ? CMsPlugIn::eTypeExport : CMsPlugIn::eTypeImport) << record.dllName;
            EXPECT_EQ(record.title, i == 0 ? "Test Export..." : "Test Import...") << record.dllName;
            EXPECT_EQ(record.command, ID_PLUGIN_FIRST + static_cast<int>(i)) << record.dllName;
        }
        for (const std::string& name : placed.crashing)
            EXPECT_NE(errors.find("plug-in " + folder + "/" + name + " left out: it crashed when examined\n"),
                      std::string::npos)
                << name;
        for (const std::string& name : placed.silent)
            EXPECT_NE(errors.find(SilentLine(name)), std::string::npos) << name;
        size_t lines = 0;
        for (size_t at = errors.find("left out"); at != std::string::npos; at = errors.find("left out", at + 1))
            ++lines;
        EXPECT_EQ(lines, placed.crashing.size() + placed.silent.size()) << errors.substr(0, 2000);
    }


    // Discovers a folder of PlaceMany's plug-ins and checks what it found;
    // with a file limit, in a child process under that limit holding `held`
    // more descriptors (as a windowed editor holds for its display
    // connection, graphics driver and fonts).
    void DiscoverMany(size_t count, size_t crashEvery, size_t silentEvery, rlim_t files = 0, int held = 0) {
        // Silent ones are left out at the editor's own limit.
        if (silentEvery > 0) SetPluginDiscoverySeconds(kEditorSeconds);
        const SManyPlugins placed = PlaceMany(count, crashEvery, silentEvery);
        SPluginDiscovery found;
        std::string errors;
        if (files == 0) {
            testing::internal::CaptureStderr();
            found = DiscoverPlugins(folder);
            errors = testing::internal::GetCapturedStderr();
        } else {
            found = ParseDiscoveryReport(DiscoverUnderFileLimit(folder, files, held), errors);
        }
        EXPECT_TRUE(found.libraryFound);
        ExpectFound(placed, found, errors);
    }
};

// However many plug-ins the folder holds, every one that answers is listed:
// none loses its answer to the time the others take, and the ones that crash
// or never answer cost only their own places.
TEST_F(ManyPluginsTest, Among200PlugInsEveryRealOneIsListed) { DiscoverMany(200, 10, 10); }

// A thousand, far more than run at once, under the usual file limit (1,024)
// with the descriptors a windowed editor holds: all examined, every real one
// listed, and no start refused for want of a descriptor.
TEST_F(ManyPluginsTest, Among1000PlugInsEveryRealOneIsListed) { DiscoverMany(1000, 100, 0, 1024, 40); }

// Under a low file limit (`ulimit -n 64`) the editor starts only as many
// children as the limit leaves room for, and every plug-in is examined: the
// real ones are all listed. (The process limit is left to the same rule; the
// superuser, whom the tests may run as, is not held to it, so it is not tried
// here.)
TEST_F(ManyPluginsTest, UnderALowFileLimitEveryRealPlugInIsListed) { DiscoverMany(100, 10, 0, 64, 0); }

// With no descriptor left for a child, the line says it is the editor that
// could not start one, not the plug-in that failed.
TEST_F(ManyPluginsTest, APlugInTheEditorCouldNotExamineIsToldApart) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "With no descriptor left, the sanitizers' own checks fail in the child";
#endif
    PlaceLibrary();
    Place("msTestImport.so", "msA.so");
    const std::string report = childtest::RunInChildProcess([&] {
        char pattern[] = "/tmp/zelk-discovery-errors-XXXXXX";
        const int file = mkstemp(pattern);
        if (file < 0) return std::string("no file for errors");
        close(file);
        if (!childtest::RedirectTo(STDERR_FILENO, pattern) || !childtest::LimitOpenFiles(64))
            return std::string("no limit");
        SetPluginDiscoverySeconds(1.0);
        // One left: the model library and the folder open, a pipe does not.
        childtest::TakeAllDescriptorsBut(1);
        const SPluginDiscovery found = DiscoverPlugins(folder);
        std::string text = std::to_string(found.libraryFound) + " " + std::to_string(found.plugins.size()) + "\n";
        text += childtest::FileText(pattern);
        unlink(pattern);
        return text;
    });
    EXPECT_EQ(report, "1 0\nzelk: plug-in " + folder +
                          "/msA.so left out: the editor could not start a process to examine it "
                          "(Too many open files)\n");
}

TEST_F(PluginHostTest, FilesThatAreNoLibrariesAndTheCurrentFolderAreIgnored) {
    PlaceLibrary();
    std::ofstream(folder + "/msJunk.so") << "not a shared object";
    Place("msTestImport.so", "msReal.so");
    // A plug-in in the current directory only is never looked at.
    const std::string elsewhere = TempPath("cwd");
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_symlink(kBuilt + "/msTestExport.so", elsewhere + "/msHere.so");
    testing::internal::CaptureStderr();
    SPluginDiscovery found;
    {
        const CCurrentDirectory inside(elsewhere);
        found = DiscoverPlugins(folder);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(found.plugins.size(), 1u) << errors;
    EXPECT_EQ(found.plugins[0].dllName, "msReal.so");
    // Left out quietly: a file that does not load is no plug-in.
    EXPECT_EQ(errors.find("left out"), std::string::npos) << errors;
}

// --- export --------------------------------------------------------------------------

TEST_F(PluginHostTest, ExportGivesThePlugInOneVertexPerDistinctTextureCoordinate) {
    PlaceLibrary();
    Place("msTestExport.so", "msExport.so");
    CGroup* cube = AddSeamedCube();
    auto* painted = new CMaterial();
    painted->SetName("Painted");
    painted->LoadTexture("/some/folder/paint.png");
    doc.materials.Add(painted);
    cube->material = painted;
    CGroup* plain = doctest::AddSquare(doc, "Plain", 5, 0);
    plain->material = nullptr;
    doc.SaveState("model");
    const int steps = doc.history.GetSize();
    const std::string out = TempPath("exported.txt");
    setenv("ZELK_PLUGIN_OUT", out.c_str(), 1);

    RunPluginCommand(folder, RecordOf("msExport.so"), doc);
    unsetenv("ZELK_PLUGIN_OUT");

    std::ifstream file(out);
    ASSERT_TRUE(file.good());
    std::vector<std::string> materials, meshes;
    int vertices = 0, triangles = 0, normals = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("material ", 0) == 0) materials.push_back(line.substr(9));
        if (line.rfind("mesh ", 0) == 0) meshes.push_back(line.substr(5));
        vertices += line.rfind("v ", 0) == 0;
        triangles += line.rfind("t ", 0) == 0;
        normals += line.rfind("n ", 0) == 0;
    }
    EXPECT_EQ(materials, (std::vector<std::string>{"[default]|| 1 1 1 1", "Painted|paint.png| 1 1 1 1"}));
    // The cube: 6 faces x 4 corners, each (vertex, UV) pair once; 12
    // triangles with 36 normals. The square: 4 vertices, material index 0.
    EXPECT_EQ(meshes, (std::vector<std::string>{"Box 1 1 24 12 36", "Plain 0 4 2 6"}));
    EXPECT_EQ(vertices, 28);
    EXPECT_EQ(triangles, 14);
    EXPECT_EQ(normals, 42);
    // The document is as it was.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 12);
    EXPECT_EQ(doc.GetTriangleCount(false), 14);
    EXPECT_EQ(doc.workingState->groups.GetSize(), 2);
    EXPECT_EQ(doc.materials.GetSize(), 2);
    EXPECT_EQ(doc.history.GetSize(), steps);
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(PluginHostTest, ExportGivesEverySeamCopyOfAVertexItsBone) {
    PlaceLibrary();
    Place("msTestExport.so", "msExport.so");
    // A textured, skinned cube: each corner is split into three vertices
    // for the plug-in, and each corner is on a bone.
    AddSeamedCube();
    std::map<std::tuple<float, float, float>, int> boneAt;
    for (int i = 0; i < doc.workingState->vertices.GetSize(); ++i) {
        CVertex* vertex = doc.workingState->vertices.GetAt(i);
        vertex->boneIndex = i % 3;
        boneAt[{vertex->x, vertex->y, vertex->z}] = i % 3;
    }
    doc.SaveState("model");
    const std::string out = TempPath("skinned.txt");
    setenv("ZELK_PLUGIN_OUT", out.c_str(), 1);
    RunPluginCommand(folder, RecordOf("msExport.so"), doc);
    unsetenv("ZELK_PLUGIN_OUT");

    std::ifstream file(out);
    ASSERT_TRUE(file.good());
    int vertices = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("v ", 0) != 0) continue;
        std::istringstream fields(line.substr(2));
        float x = 0, y = 0, z = 0, u = 0, v = 0;
        int bone = -9;
        fields >> x >> y >> z >> u >> v >> bone;
        auto found = boneAt.find({x, y, z});
        ASSERT_NE(found, boneAt.end()) << line;
        EXPECT_EQ(bone, found->second) << line;
        ++vertices;
    }
    EXPECT_EQ(vertices, 24);
    // The model keeps its own vertices and bones.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(doc.workingState->vertices.GetAt(i)->boneIndex, i % 3);
}

TEST_F(PluginHostTest, AfterAnExportTheDocumentIsAsItWas) {
    PlaceLibrary();
    Place("msTestExport.so", "msExport.so");
    // Seams to split, a group without a material, a hidden group, smoothing
    // groups and a selection: everything the export could disturb.
    CGroup* cube = AddSeamedCube();
    CGroup* plain = doctest::AddSquare(doc, "No material", 5, 0);
    plain->material = nullptr;
    CGroup* hidden = doctest::AddSquare(doc, "Hidden", -5, 0);
    auto* painted = new CMaterial();
    painted->SetName("Painted");
    doc.materials.Add(painted);
    hidden->material = painted;
    hidden->SetVisible(false);
    const int smoothing = doc.CreateSmoothingGroup("round");
    for (CTriangle* triangle : cube->triangles) doc.GetSmoothingGroup(smoothing)->AddTriangle(triangle);
    doc.workingState->vertices.GetAt(1)->selected = true;
    doc.workingState->vertices.GetAt(9)->selected = true;
    doc.RebuildSelection();
    doc.SaveState("model");
    std::vector<uint8_t> before;
    ASSERT_TRUE(doc.SerializeToBytes(before));
    const std::vector<CMaterial*> materialsBefore = {cube->material, nullptr, painted};
    const std::vector<int> selectedBefore = SelectedPositions();
    const int steps = doc.history.GetSize();
    const bool modified = doc.IsModified();
    const std::string out = TempPath("exported.txt");
    setenv("ZELK_PLUGIN_OUT", out.c_str(), 1);

    RunPluginCommand(folder, RecordOf("msExport.so"), doc);
    unsetenv("ZELK_PLUGIN_OUT");

    ASSERT_TRUE(std::filesystem::exists(out)) << "the plug-in did not run";
    std::vector<uint8_t> after;
    ASSERT_TRUE(doc.SerializeToBytes(after));
    EXPECT_EQ(after, before);
    ASSERT_EQ(doc.workingState->groups.GetSize(), 3);
    std::vector<CMaterial*> materialsAfter;
    for (CGroup* group : doc.workingState->groups) materialsAfter.push_back(group->material);
    EXPECT_EQ(materialsAfter, materialsBefore) << "a group without a material came back with one";
    EXPECT_FALSE(doc.workingState->groups.GetAt(2)->visible);
    EXPECT_EQ(SelectedPositions(), selectedBefore);
    EXPECT_EQ(doc.history.GetSize(), steps);
    EXPECT_EQ(doc.IsModified(), modified);
    EXPECT_TRUE(host->messages.empty());
}

// --- import --------------------------------------------------------------------------

TEST_F(PluginHostTest, ImportMakesGroupsSmoothingGroupsAndMaterials) {
    PlaceLibrary();
    Place("msTestImport.so", "msImport.so");
    CVertex* existing = doctest::AddVertexAt(doc, 9, 9, 9);
    const int steps = doc.history.GetSize();

    RunPluginCommand(folder, RecordOf("msImport.so"), doc);

    EXPECT_TRUE(host->messages.empty());
    ASSERT_EQ(doc.history.GetSize(), steps + 1);
    EXPECT_EQ(doc.history.GetAt(doc.history.GetSize() - 1)->name, "Import");
    ASSERT_EQ(doc.materials.GetSize(), 2);
    EXPECT_EQ(doc.materials.GetAt(1)->GetName(), "Plug-in material");
    CGroup* first = doc.FindGroupByName("first");
    CGroup* second = doc.FindGroupByName("second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->material, doc.materials.GetAt(1));
    // The triangle using one vertex twice is dropped.
    EXPECT_EQ(first->triangles.GetSize(), 2);
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 9);
    EXPECT_EQ(doc.workingState->vertices.GetAt(0), existing);
    // The second mesh's triangles use the vertices appended for it.
    for (CTriangle* t : second->triangles)
        for (CVertex* v : t->vertices) {
            EXPECT_GE(doc.GetVertexIndex(v), 5);
            EXPECT_EQ(v->z, 5.0f);
        }
    EXPECT_EQ(doc.workingState->vertices.GetAt(2)->boneIndex, 2);
    EXPECT_EQ(first->triangles.GetAt(0)->texCoords[2], CTexCoord(1, 1));
    // Byte 0 joins smoothing group "0", byte 40 none.
    CSmoothingGroup* zero = doc.FindSmoothingGroupByName("0");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(first->triangles.GetAt(0)->smoothingGroup, zero);
    EXPECT_EQ(first->triangles.GetAt(1)->smoothingGroup, nullptr);
    EXPECT_EQ(second->triangles.GetAt(0)->smoothingGroup, zero);
    EXPECT_EQ(doc.workingState->smoothingGroups.GetSize(), 1);
}

TEST_F(PluginHostTest, FailingImportsChangeNothing) {
    PlaceLibrary();
    Place("msTestBadIndex.so", "msBadIndex.so");
    Place("msTestThrowing.so", "msThrowing.so");
    doctest::AddCube(doc, "cube")->material = nullptr;  // as plug-in imports make groups
    doc.SaveState("cube");
    for (const char* name : {"msBadIndex.so", "msThrowing.so"}) {
        SCOPED_TRACE(name);
        host->messages.clear();
        const int steps = doc.history.GetSize();
        RunPluginCommand(folder, RecordOf(name), doc);
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, "Error importing file.");
        EXPECT_EQ(host->messages[0].icon, EMsgIcon::Error);
        EXPECT_EQ(doc.history.GetSize(), steps);
        EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 8);
        EXPECT_EQ(doc.materials.GetSize(), 1);
        EXPECT_EQ(doc.GetGroup(0)->material, nullptr);  // not the default material
    }
}

TEST_F(PluginHostTest, APlugInGoneSinceStartUpImportsNothing) {
    PlaceLibrary();
    Place("msTestImport.so", "msGone.so");
    const msPluginInfo record = RecordOf("msGone.so");
    std::filesystem::remove(folder + "/msGone.so");
    const int steps = doc.history.GetSize();
    RunPluginCommand(folder, record, doc);
    EXPECT_TRUE(host->messages.empty());
    ASSERT_EQ(doc.history.GetSize(), steps + 1);
    EXPECT_EQ(doc.history.GetAt(doc.history.GetSize() - 1)->name, "Import");
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
    EXPECT_EQ(doc.materials.GetSize(), 1);
}

TEST_F(PluginHostTest, APlugInWithoutObjectAtTheCommandImportsNothing) {
    PlaceLibrary();
    Place("msTestNull.so", "msNull.so");
    msPluginInfo record;
    record.dllName = "msNull.so";
    record.type = 1;
    const int steps = doc.history.GetSize();
    RunPluginCommand(folder, record, doc);
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.history.GetSize(), steps + 1);
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
}

TEST_F(PluginHostTest, AThrowingExportLeavesTheModelWhole) {
    PlaceLibrary();
    Place("msTestThrowing.so", "msThrowing.so");
    CGroup* cube = doctest::AddCube(doc, "cube");
    // Seams, so that the export splits vertices before the plug-in runs.
    for (int t = 0; t < cube->triangles.GetSize(); ++t)
        for (CTexCoord& uv : cube->triangles.GetAt(t)->texCoords) uv = CTexCoord(static_cast<float>(t), 0);
    doc.SaveState("cube");
    const int steps = doc.history.GetSize();
    msPluginInfo record;
    record.dllName = "msThrowing.so";
    record.type = 2;
    RunPluginCommand(folder, record, doc);
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.history.GetSize(), steps);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 8);
    EXPECT_EQ(doc.GetTriangleCount(false), 12);
}

TEST_F(PluginHostTest, WithoutTheModelLibraryTheCommandDoesNothing) {
    Place("msTestImport.so", "msImport.so");
    msPluginInfo record;
    record.dllName = "msImport.so";
    record.type = 1;
    record.command = ID_PLUGIN_FIRST;
    const int steps = doc.history.GetSize();
    RunPluginCommand(folder, record, doc);
    EXPECT_EQ(doc.history.GetSize(), steps);
    EXPECT_TRUE(host->messages.empty());
}

}  // namespace
