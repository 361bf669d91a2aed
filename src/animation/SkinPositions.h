#pragma once
// The skin positions of an animation: one position per vertex, in vertex
// order. Copies share one block of positions: the animations one import
// makes from one model, and the copies the undo snapshots take of them,
// hold the model's positions once rather than once per animation and
// snapshot. The first change through a list that shares its block gives it
// a block of its own, so a change never shows through another list.

#include <memory>

#include "model/GrowArray.h"
#include "model/Vector3.h"

class CSkinPositions {
public:
    using Block = CGrowArray<CVector3>;

    CSkinPositions() = default;
    // Copies share the other's block.
    CSkinPositions(const CSkinPositions&) = default;
    CSkinPositions& operator=(const CSkinPositions&) = default;
    // A block of its own with copies of the positions.
    CSkinPositions& operator=(const Block& positions) {
        m_block = std::make_shared<Block>(positions);
        return *this;
    }

    int GetCount() const { return m_block ? m_block->GetCount() : 0; }
    // The position slots of the block, shared or not.
    int GetCapacity() const { return m_block ? m_block->GetCapacity() : 0; }
    const CVector3& GetAt(int index) const { return m_block->GetAt(index); }
    // The positions as a plain list (empty without a block).
    operator const Block&() const { return m_block ? *m_block : EmptyBlock(); }

    // Appends a position, to a block of this list's own.
    void Add(const CVector3& position) {
        MakeOwn();
        m_block->Add(position);
    }
    // No positions; a shared block is let go.
    void Clear() {
        if (m_block && m_block.use_count() == 1) m_block->Clear();
        else m_block.reset();
    }

    // Whether both lists hold the same block.
    bool SharesBlockWith(const CSkinPositions& other) const { return m_block && m_block == other.m_block; }

private:
    void MakeOwn() {
        if (!m_block) m_block = std::make_shared<Block>();
        else if (m_block.use_count() > 1) m_block = std::make_shared<Block>(*m_block);
    }
    static const Block& EmptyBlock() {
        static const Block empty;
        return empty;
    }

    std::shared_ptr<Block> m_block;
};
