#pragma once
// Shared set-up of the document tests: a recording host, the autosave and
// scratch files in a private temporary folder, default settings, and a new
// document with helpers that build a unit cube or a square in it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "platform/RecordingHostServices.h"

namespace doctest {

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs work on a thread of its own and says whether it ended by itself: when
// it is still running after a generous deadline, a reader and a writer open
// the FIFO at fifo to release an open blocked on it (for reading or for a
// small write), and the work counts as hung.
inline bool FinishesWithoutAWriter(const std::string& fifo, const std::function<void()>& work) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return true;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    done.wait();
    if (reader >= 0) ::close(reader);
    return false;
}

// Adds a vertex to the document's working state.
inline CVertex* AddVertexAt(CZelkDoc& doc, float x, float y, float z) {
    auto* vertex = new CVertex(x, y, z, false);
    doc.AddVertex(vertex);
    return vertex;
}

// A triangle of three existing vertices, appended to group.
inline CTriangle* AddTriangle(CGroup* group, CVertex* a, CVertex* b, CVertex* c) {
    auto* triangle = new CTriangle(a, b, c);
    group->AddTriangle(triangle);
    return triangle;
}

// A unit square in the z = 0 plane from (ox, oy): 4 vertices, 2 triangles,
// in a new group of that name. Returns the group.
inline CGroup* AddSquare(CZelkDoc& doc, const std::string& name, float ox = 0.0f, float oy = 0.0f) {
    CGroup* group = doc.GetGroup(doc.CreateGroup(name));
    group->material = doc.GetMaterial(0);
    CVertex* v0 = AddVertexAt(doc, ox, oy, 0);
    CVertex* v1 = AddVertexAt(doc, ox + 1, oy, 0);
    CVertex* v2 = AddVertexAt(doc, ox + 1, oy + 1, 0);
    CVertex* v3 = AddVertexAt(doc, ox, oy + 1, 0);
    AddTriangle(group, v0, v1, v2);
    AddTriangle(group, v0, v2, v3);
    doc.CalculateNormals();
    return group;
}

// A unit cube from (ox, oy, oz): 8 vertices, 12 outward-facing triangles (two
// per face, face by face: -z, +z, -y, +y, -x, +x) in a new group.
inline CGroup* AddCube(CZelkDoc& doc, const std::string& name, float ox = 0.0f, float oy = 0.0f, float oz = 0.0f) {
    CGroup* group = doc.GetGroup(doc.CreateGroup(name));
    group->material = doc.GetMaterial(0);
    CVertex* v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = AddVertexAt(doc, ox + static_cast<float>(i & 1), oy + static_cast<float>((i >> 1) & 1),
                           oz + static_cast<float>((i >> 2) & 1));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        AddTriangle(group, v[f[0]], v[f[1]], v[f[2]]);
        AddTriangle(group, v[f[0]], v[f[2]], v[f[3]]);
    }
    doc.CalculateNormals();
    return group;
}

// The visible selected vertices of the working state, in list order.
inline std::vector<CVertex*> VisibleSelectedVertices(const CZelkDoc& doc) {
    std::vector<CVertex*> result;
    for (CVertex* vertex : doc.workingState->vertices)
        if (vertex->selected && vertex->visible) result.push_back(vertex);
    return result;
}

inline std::vector<CVertex*> SelectedList(const CZelkDoc& doc) {
    return std::vector<CVertex*>(doc.selectedVertices.begin(), doc.selectedVertices.end());
}

}  // namespace doctest

// A new document with a recording host; XDG_DATA_HOME points at a private
// temporary folder, so the autosave lands there; the settings and the
// current directory (a new document moves into the folder last saved in,
// which may be the test's own, removed at its end) are restored after each test.
class DocTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code noCurrent;
        m_oldCurrent = std::filesystem::current_path(noCurrent);
        m_savedSettings = g_settings;
        m_savedCrashed = g_bCrashed;
        g_bCrashed = false;
        if (const char* old = std::getenv("XDG_DATA_HOME")) m_oldXdg = old, m_hadXdg = true;
        char pattern[] = "/tmp/zelk-doc-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tempDir = pattern;
        setenv("XDG_DATA_HOME", tempDir.c_str(), 1);
        ASSERT_TRUE(doc.OnNewDocument());
    }

    void TearDown() override {
        g_settings = m_savedSettings;
        g_bCrashed = m_savedCrashed;
        if (m_hadXdg) setenv("XDG_DATA_HOME", m_oldXdg.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        if (!m_oldCurrent.empty()) std::filesystem::current_path(m_oldCurrent, ec);
        std::filesystem::remove_all(tempDir, ec);
    }

    std::string TempPath(const std::string& name) const { return tempDir + "/" + name; }
    std::string AutosavePath() const { return tempDir + "/zelk/autosave"; }

    std::string tempDir;
    CScopedRecordingHost host;
    CZelkDoc doc;

private:
    CSettings m_savedSettings;
    bool m_savedCrashed = false;
    std::string m_oldXdg;
    std::filesystem::path m_oldCurrent;
    bool m_hadXdg = false;
};
