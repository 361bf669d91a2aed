#pragma once
// A tool that writes every Activate and Cancel into a shared log, and holds
// the select and mirror modes that the tool switch reads and writes.

#include <string>
#include <vector>

#include "tools/Tool.h"

class CRecordingTool : public CTool {
public:
    CRecordingTool(std::string name, std::vector<std::string>& log, int dialogTemplate = 0)
        : CTool(dialogTemplate), m_name(std::move(name)), m_log(log) {}

    void Activate() override { m_log.push_back(m_name + ".Activate"); }
    void Cancel() override { m_log.push_back(m_name + ".Cancel"); }
    int GetPreviewVertexCount() const override { return previewVertices; }
    int GetPreviewTriangleCount() const override { return previewTriangles; }
    void OnOK() override { m_log.push_back(m_name + ".OnOK"); }

    const std::string& Name() const { return m_name; }

    int mode = 0;  // the select tool's mode, or the mirror tool's command
    int previewVertices = 0;
    int previewTriangles = 0;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};
