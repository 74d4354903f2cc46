// Renderer: how triangles join runs (the current run, merged runs, and the look-back that lets
// a later sprite join an earlier run). Drawing the runs is in Renderer.cpp.
#include <algorithm>

#include "engine/render/MergedProgram.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

void Renderer::appendTo(std::vector<Vertex>& toVertices, std::vector<uint16_t>& toIndices,
                        const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount) {
    const uint16_t base = static_cast<uint16_t>(toVertices.size());
    toVertices.insert(toVertices.end(), vertices, vertices + vertexCount);
    for (int i = 0; i < indexCount; ++i) {
        // An index past this call's vertices would read another node's geometry: drop it.
        if (indices[i] >= vertexCount) continue;
        toIndices.push_back(static_cast<uint16_t>(base + indices[i]));
    }
}

Renderer::Box Renderer::boxOf(const Vertex* vertices, int vertexCount) {
    Box box;
    for (int i = 0; i < vertexCount; ++i)
        box.add(Box{vertices[i].x, vertices[i].y, vertices[i].x, vertices[i].y});
    return box;
}

void Renderer::Box::add(const Box& other) {
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
}

bool Renderer::Box::overlaps(const Box& other) const {
    // A design unit of margin: edge pixels that a triangle touches count as covered.
    constexpr float kMargin = 1.0f;
    return minX < other.maxX + kMargin && other.minX < maxX + kMargin && minY < other.maxY + kMargin &&
           other.minY < maxY + kMargin;
}

bool Renderer::overlapsAny(const Box& total, const std::vector<Box>& boxes, const Box& box) {
    if (!total.overlaps(box)) return false;
    for (const Box& b : boxes)
        if (b.overlaps(box)) return true;
    return false;
}

Renderer::Held* Renderer::heldFor(const DrawState& state, const Box& box, int vertexCount, int& slot) {
    // Drawn earlier, the triangles must not cover anything drawn after that run: the current run
    // and every held run after it must lie apart from them, so the picture stays the same.
    if (overlapsAny(_batchBox, _batchBoxes, box)) return nullptr;
    for (size_t k = _heldCount; k-- > 0;) {
        Held& held = _held[k];
        if (held.vertices.size() + vertexCount <= kMaxBatchVertices) {
            if (!held.merged && held.state == state) {
                slot = 0;
                return &held;
            }
            if ((slot = heldSlot(held, state)) >= 0) return &held;
        }
        if (overlapsAny(held.box, held.boxes, box)) return nullptr;
    }
    return nullptr;
}

int Renderer::heldSlot(Held& held, const DrawState& state) {
    // The same rule as for the current run (mergeSlot), on the held run's members.
    const DrawState current = _batchState;
    const bool currentMerged = _merged;
    _batchState = held.state;
    _merged = held.merged;
    swapMembers(held);
    const int slot = mergeSlot(state);
    held.merged = _merged;
    swapMembers(held);
    _batchState = current;
    _merged = currentMerged;
    return slot;
}

void Renderer::swapMembers(Held& held) {
    _members.swap(held.members);
    _memberUnits.swap(held.memberUnits);
    _memberTextures.swap(held.memberTextures);
}

void Renderer::hold() {
    // A full list ends the look-back: everything so far is issued in order.
    if (_heldCount == kMaxHeld) {
        flush();
        return;
    }
    if (_held.size() <= _heldCount) _held.emplace_back();
    Held& held = _held[_heldCount++];
    held.state = _batchState;
    held.box = _batchBox;
    held.boxes.swap(_batchBoxes);
    _batchBoxes.clear();
    held.vertices.swap(_vertices);
    held.indices.swap(_indices);
    held.merged = _merged;
    if (_merged) swapMembers(held);
    _merged = false;
    _vertices.clear();
    _indices.clear();
}

MergedProgram* Renderer::mergedFor(ShaderProgram* program) {
    auto it = _mergedPrograms.find(program);
    if (it == _mergedPrograms.end())
        it = _mergedPrograms.emplace(program, MergedProgram::create(program)).first;
    MergedProgram* merged = it->second.get();
    return merged && merged->isUsable() ? merged : nullptr;
}

int Renderer::mergeSlot(const DrawState& state) {
    ProgramState* next = state.state;
    ProgramState* first = _batchState.state;
    if (!next || !first || next->getProgram() != first->getProgram() ||
        state.program != _batchState.program || !(state.blend == _batchState.blend) ||
        !next->getProgram()->areStatesMergeable() || next->hasTextureUniforms() ||
        first->hasTextureUniforms())
        return -1;
    const MergedProgram* merged = mergedFor(next->getProgram());
    if (!merged) return -1;
    if (!_merged) {
        _merged = true;
        _members.assign(1, first);
        _memberTextures.assign(1, _batchState.texture);
        _memberUnits.assign(1, 0);
    }
    // A sprite with the same state and texture as the last one joins its place.
    const int last = static_cast<int>(_members.size()) - 1;
    if (_members[last] == next && _memberTextures[_memberUnits[last]] == state.texture) return last;
    if (static_cast<int>(_members.size()) == MergedProgram::kMaxMembers) return -1;
    int unit = -1;
    for (size_t t = 0; t < _memberTextures.size(); ++t)
        if (_memberTextures[t] == state.texture) unit = static_cast<int>(t);
    if (unit < 0) {
        if (static_cast<int>(_memberTextures.size()) == merged->getTextureUnits()) return -1;
        unit = static_cast<int>(_memberTextures.size());
        _memberTextures.push_back(state.texture);
    }
    _members.push_back(next);
    _memberUnits.push_back(unit);
    return static_cast<int>(_members.size()) - 1;
}

void Renderer::flush() {
    if (_heldCount > 0) {
        // The held runs come first, in the order they were begun, then the current one.
        const DrawState current = _batchState;
        const bool currentMerged = _merged;
        _spare.vertices.swap(_vertices);
        _spare.indices.swap(_indices);
        swapMembers(_spare);
        for (size_t k = 0; k < _heldCount; ++k) {
            Held& held = _held[k];
            _batchState = held.state;
            _merged = held.merged;
            _vertices.swap(held.vertices);
            _indices.swap(held.indices);
            swapMembers(held);
            flushCurrent();
            swapMembers(held);
            held.vertices.swap(_vertices);
            held.indices.swap(_indices);
            held.vertices.clear();
            held.indices.clear();
            held.boxes.clear();
            held.merged = false;
        }
        _heldCount = 0;
        _batchState = current;
        _merged = currentMerged;
        _vertices.swap(_spare.vertices);
        _indices.swap(_spare.indices);
        swapMembers(_spare);
    }
    flushCurrent();
}

}  // namespace engine
