/*
 * Edits a section outline in place from mouse events. ToSection turns a pixel into a section point
 * at 0.025 unit per pixel about the centre given to SetCentre. Press starts a capture and, in Move
 * Vertex mode, picks a point; Move applies the pixel delta since the previous event to the whole
 * outline or to the picked point; Release ends the gesture. The constructor keeps heap copies of
 * the points: Ok deletes them, Cancel swaps them back in for the edited points, and the destructor
 * deletes whatever is still held.
 */
#include "tools/SectionEditModel.h"

#include <cmath>

namespace {
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
}

CSectionEditModel::CSectionEditModel(CVertexArray& section) : m_section(section) {
    for (const CVertex* point : section) m_backup.Add(new CVertex(point->x, point->y, point->z, false));
}

CSectionEditModel::~CSectionEditModel() {
    for (CVertex* copy : m_backup) delete copy;
    m_backup.RemoveAll();
}

CVector3 CSectionEditModel::ToSection(SViewPoint p) const {
    // Example with centre (160, 120): pixel (200, 80) gives y = 40 * 0.025 = 1 and z = 40 * 0.025
    // = 1, and x is always 0.
    return CVector3(0.0f, static_cast<float>(m_cy - p.y) * UNITS_PER_PIXEL, static_cast<float>(p.x - m_cx) * UNITS_PER_PIXEL);
}

CVertex* CSectionEditModel::PointNear(SViewPoint p) const {
    const CVector3 s = ToSection(p);
    for (CVertex* point : m_section)
        if ((point->GetPosition() - s).Length() < PICK_DISTANCE) return point;
    return nullptr;
}

void CSectionEditModel::Press(SViewPoint p, bool inside) {
    if (inside) {
        m_capture = true;
        m_last = p;
    }
    if (Mode == MODE_MOVE_VERTEX) {
        m_picked = PointNear(p);
        m_dragging = m_picked != nullptr;
    }
}

bool CSectionEditModel::Move(SViewPoint p, bool shift) {
    bool repaint = false;
    if (m_capture) {
        // Deltas run from the previous event, because m_last is set at the end of every Move, so
        // each case applies an increment to the current positions.
        const float up = static_cast<float>(m_last.y - p.y), right = static_cast<float>(p.x - m_last.x);
        switch (Mode) {
            case MODE_MOVE:
                for (CVertex* point : m_section) {
                    point->y += up * UNITS_PER_PIXEL;
                    point->z += right * UNITS_PER_PIXEL;
                }
                break;
            case MODE_ROTATE: {
                // One degree per pixel upwards.
                const double a = static_cast<double>(up) * kDegreesToRadians;
                const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
                for (CVertex* point : m_section) {
                    const float y = point->y, z = point->z;
                    point->y = y * c - z * s;
                    point->z = y * s + z * c;
                }
                break;
            }
            case MODE_SCALE: {
                // 0.002 per pixel: 50 pixels right gives a factor of 1.1 and 50 left gives 0.9;
                // with shift, sy also takes the horizontal motion, so both axes scale alike.
                const float sz = static_cast<float>(1.0 + static_cast<double>(right) * 0.002);
                const float sy = static_cast<float>(1.0 + static_cast<double>(shift ? right : up) * 0.002);
                for (CVertex* point : m_section) point->SetPosition(CVector3(0.0f, point->y * sy, point->z * sz));
                break;
            }
            default:
                if (m_dragging && m_picked != nullptr) {
                    m_picked->y += up * UNITS_PER_PIXEL;
                    m_picked->z += right * UNITS_PER_PIXEL;
                }
                break;
        }
        repaint = true;
    }
    // Without a drag in Move Vertex mode, the point under the pointer is picked again on every
    // move, so the drawing shows it as hovered.
    if (Mode == MODE_MOVE_VERTEX && !m_dragging) {
        m_picked = PointNear(p);
        repaint = true;
    }
    m_last = p;
    return repaint;
}

void CSectionEditModel::Release() {
    m_picked = nullptr;
    m_dragging = false;
    m_capture = false;
}

void CSectionEditModel::MirrorVertical() {
    for (CVertex* point : m_section) point->SetPosition(CVector3(0.0f, -point->y, point->z));
}

void CSectionEditModel::MirrorHorizontal() {
    for (CVertex* point : m_section) point->SetPosition(CVector3(0.0f, point->y, -point->z));
}

bool CSectionEditModel::Ok() {
    if (m_section.GetSize() < 2) {
        Cancel();
        return false;
    }
    // The edit is kept, so the copies are no longer needed, and emptying the backup leaves the
    // destructor nothing to delete.
    for (CVertex* copy : m_backup) delete copy;
    m_backup.RemoveAll();
    return true;
}

void CSectionEditModel::Cancel() {
    // The edited points are deleted and the backup vertices themselves move into the section, so
    // the backup ends empty; m_picked is cleared because it may point to a deleted point.
    for (CVertex* point : m_section) delete point;
    m_section.RemoveAll();
    for (CVertex* copy : m_backup) m_section.Add(copy);
    m_backup.RemoveAll();
    m_picked = nullptr;
    m_dragging = false;
}
