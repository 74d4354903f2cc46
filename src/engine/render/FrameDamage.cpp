/*
 * Works out which parts of the screen differ between two successive frames of draw calls. The
 * order per frame is begin(), record() for each call, compare(), then commit(), which makes the
 * recorded frame the one to compare against. A Frame keeps its calls' data in flat arrays, and
 * each Call holds offsets and counts into them. compare() pairs calls by position, skips the
 * leading equal ones and narrows each remaining difference to boxes, which addArea() merges into a
 * small fixed-size list.
 */
#include "engine/render/FrameDamage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/MergedProgram.h"
#include "engine/render/ProgramState.h"

namespace engine {

namespace {

using Box = FrameDamage::Box;

// Areas closer than this (design units) join: two draws of nearly the same place cost more
// than the gap between them.
constexpr float kJoinGap = 8.0f;

Box joined(const Box& a, const Box& b) {
    Box u;
    u.minX = std::min(a.minX, b.minX);
    u.minY = std::min(a.minY, b.minY);
    u.maxX = std::max(a.maxX, b.maxX);
    u.maxY = std::max(a.maxY, b.maxY);
    return u;
}

// Both axes must be within the gap, limit included: a box ending at x = 10 joins one starting at
// 18 but not one starting at 19, provided they also meet in y.
bool near(const Box& a, const Box& b) {
    return a.minX <= b.maxX + kJoinGap && b.minX <= a.maxX + kJoinGap && a.minY <= b.maxY + kJoinGap &&
           b.minY <= a.maxY + kJoinGap;
}

// Compares bytes, not values: 0.0 and -0.0 count as different, which costs at most an unneeded
// redraw.
bool sameVertex(const Vertex& a, const Vertex& b) {
    return std::memcmp(&a, &b, sizeof(Vertex)) == 0;
}

}  // namespace

void FrameDamage::Box::add(const Vertex& v) {
    minX = std::min(minX, v.x);
    minY = std::min(minY, v.y);
    maxX = std::max(maxX, v.x);
    maxY = std::max(maxY, v.y);
}

// Adds a box while keeping the listed areas apart from one another by more than the join gap. An
// empty box adds nothing.
void FrameDamage::addArea(Result& result, Box box) {
    if (box.empty()) return;
    // Join every area the new one touches; a joined area may touch others in turn.
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < result.areaCount; ++i) {
            if (!near(result.areas[i], box)) continue;
            box = joined(box, result.areas[i]);
            // The last area fills the hole, since order does not matter. The scan then restarts,
            // because the grown box may now reach areas it had already passed.
            result.areas[i] = result.areas[--result.areaCount];
            again = true;
            break;
        }
    }
    if (result.areaCount < kMaxAreas) {
        result.areas[result.areaCount++] = box;
        return;
    }
    // Full: join the area that grows least, then place the result again.
    int best = 0;
    float growth = 1e30f;
    for (int i = 0; i < result.areaCount; ++i) {
        // Growth is the extra surface redrawn. Joining (0,0)-(10,10) with (30,0)-(40,10) gives 400
        // for a former 100, so the growth is 300.
        const float g = joined(result.areas[i], box).area() - result.areas[i].area();
        if (g < growth) growth = g, best = i;
    }
    const Box merged = joined(result.areas[best], box);
    result.areas[best] = result.areas[--result.areaCount];
    // The merged box may now lie near other areas, so it goes through the joining again. One slot
    // was just freed, so the list is not full and the recursion ends there.
    addArea(result, merged);
}

// Compares two triangle lists of different shape, a for the new frame and b for the old, and adds
// areas just for the triangles that do not match. It returns false before adding anything if a
// list is not whole triangles or an index is out of range, so the caller can still treat the call
// as a whole.
bool FrameDamage::addReshaped(Result& result, const Vertex* va, uint32_t na, const uint16_t* ia, uint32_t nia,
                              const Vertex* vb, uint32_t nb, const uint16_t* ib, uint32_t nib) {
    if (nia % 3 != 0 || nib % 3 != 0) return false;
    for (uint32_t i = 0; i < nia; ++i)
        if (ia[i] >= na) return false;
    for (uint32_t i = 0; i < nib; ++i)
        if (ib[i] >= nb) return false;
    // Triangles drawn the same (by their vertices) in both frames and in the same order keep
    // their pixels: a changed one's area covers wherever it overlaps them.
    auto same = [&](uint32_t t, uint32_t u) {
        for (uint32_t i = 0; i < 3; ++i)
            if (!sameVertex(va[ia[t + i]], vb[ib[u + i]])) return false;
        return true;
    };
    // The same from the start and from the end.
    const uint32_t shorter = std::min(nia, nib);
    uint32_t first = 0;
    while (first < shorter && same(first, first)) first += 3;
    // Counting first in the bound keeps the matching tail from overlapping the matching head in
    // the shorter list. With old triangles A B C D and new A X B C D, the head is A and the tail B
    // C D, which leaves X alone as changed.
    uint32_t last = 0;
    while (first + last < shorter && same(nia - 3 - last, nib - 3 - last)) last += 3;
    // Between them, a triangle shown, hidden or changed is an area, at its new or its old place;
    // matching looks a few triangles ahead.
    auto areaOf = [&](const Vertex* v, const uint16_t* idx, uint32_t t) {
        Box box;
        for (uint32_t i = 0; i < 3; ++i) box.add(v[idx[t + i]]);
        addArea(result, box);
    };
    constexpr uint32_t kLookAhead = 8 * 3;  // four quads
    const uint32_t endA = nia - last, endB = nib - last;
    uint32_t t = first, u = first;
    while (t < endA && u < endB) {
        if (same(t, u)) {
            t += 3, u += 3;
            continue;
        }
        // shown is how many new indices to skip until the old triangle turns up; hidden is the
        // reverse. At most one is set, and the nearest match wins. For new X B Y against old B C,
        // X is shown, B matches, then Y and C have no match and both become areas.
        uint32_t shown = 0, hidden = 0;
        for (uint32_t d = 3; d <= kLookAhead && !shown && !hidden; d += 3) {
            if (t + d < endA && same(t + d, u))
                shown = d;
            else if (u + d < endB && same(t, u + d))
                hidden = d;
        }
        // With neither set, both this block and the next run, so one triangle is taken from each
        // list and both places are marked. The floor of 3 also guarantees progress.
        if (!hidden) {
            for (uint32_t k = 0; k < std::max(shown, 3u); k += 3) areaOf(va, ia, t + k);
            t += std::max(shown, 3u);
        }
        if (!shown) {
            for (uint32_t k = 0; k < std::max(hidden, 3u); k += 3) areaOf(vb, ib, u + k);
            u += std::max(hidden, 3u);
        }
    }
    // One list has run out, so what remains in the other has no partner and is changed.
    for (; t < endA; t += 3) areaOf(va, ia, t);
    for (; u < endB; u += 3) areaOf(vb, ib, u);
    return true;
}

// The vectors keep their capacity, so later frames can refill them without allocating again.
void FrameDamage::Frame::clear() {
    calls.clear();
    vertices.clear();
    indices.clear();
    members.clear();
    memberVersions.clear();
    units.clear();
    textures.clear();
    offscreen = false;
}

void FrameDamage::begin() {
    _current.clear();
}

void FrameDamage::record(const DrawState& state, const std::vector<Vertex>& vertices,
                         const std::vector<uint16_t>& indices, const std::vector<ProgramState*>& members,
                         const std::vector<int>& units, const std::vector<Texture2D*>& textures) {
    Frame& f = _current;
    // The offsets are the array sizes before this call's data is appended, so the Call must be
    // pushed before the inserts below. With 100 vertices stored and 6 arriving, firstVertex is 100
    // and vertexCount 6.
    f.calls.push_back(Call{state, static_cast<uint32_t>(f.vertices.size()),
                           static_cast<uint32_t>(vertices.size()), static_cast<uint32_t>(f.indices.size()),
                           static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(f.members.size()),
                           static_cast<uint32_t>(members.size()), static_cast<uint32_t>(f.textures.size()),
                           static_cast<uint32_t>(textures.size()),
                           state.state ? state.state->getVersion() : 0});
    // Versions are copied now because a ProgramState can change between frames while its pointer
    // stays the same. The pointer alone would not reveal new values.
    for (const ProgramState* member : members) f.memberVersions.push_back(member->getVersion());
    f.vertices.insert(f.vertices.end(), vertices.begin(), vertices.end());
    f.indices.insert(f.indices.end(), indices.begin(), indices.end());
    f.members.insert(f.members.end(), members.begin(), members.end());
    // units has no offset of its own: it is read with firstMember and memberCount, so it must hold
    // one entry per member.
    f.units.insert(f.units.end(), units.begin(), units.end());
    f.textures.insert(f.textures.end(), textures.begin(), textures.end());
}

// Tells whether two calls draw with the same setup, leaving geometry and version numbers to the
// caller. The counts are checked first, since the range comparisons below read as many entries
// from b as a has.
bool FrameDamage::sameState(const Call& a, const Frame& fa, const Call& b, const Frame& fb) const {
    if (!(a.state == b.state) || a.memberCount != b.memberCount || a.textureCount != b.textureCount)
        return false;
    return std::equal(fa.members.begin() + a.firstMember, fa.members.begin() + a.firstMember + a.memberCount,
                      fb.members.begin() + b.firstMember) &&
           std::equal(fa.units.begin() + a.firstMember, fa.units.begin() + a.firstMember + a.memberCount,
                      fb.units.begin() + b.firstMember) &&
           std::equal(fa.textures.begin() + a.firstTexture,
                      fa.textures.begin() + a.firstTexture + a.textureCount,
                      fb.textures.begin() + b.firstTexture);
}

// True when call c would draw exactly the same as before. The equal counts tested first keep the
// later comparisons within both frames' arrays.
bool FrameDamage::sameCall(size_t c) const {
    const Call& a = _current.calls[c];
    const Call& b = _previous.calls[c];
    if (a.vertexCount != b.vertexCount || a.indexCount != b.indexCount || a.stateVersion != b.stateVersion ||
        !sameState(a, _current, b, _previous))
        return false;
    const uint16_t* ia = _current.indices.data() + a.firstIndex;
    if (!std::equal(ia, ia + a.indexCount, _previous.indices.data() + b.firstIndex)) return false;
    const uint64_t* ma = _current.memberVersions.data() + a.firstMember;
    if (!std::equal(ma, ma + a.memberCount, _previous.memberVersions.data() + b.firstMember)) return false;
    return std::memcmp(_current.vertices.data() + a.firstVertex, _previous.vertices.data() + b.firstVertex,
                       a.vertexCount * sizeof(Vertex)) == 0;
}

FrameDamage::Result FrameDamage::compare() const {
    Result result;
    const Frame& now = _current;
    const Frame& old = _previous;
    // Without a committed frame, or with either frame marked offscreen, nothing can be compared,
    // and the result goes back as constructed.
    if (!_valid || now.offscreen || old.offscreen) return result;
    const size_t common = std::min(now.calls.size(), old.calls.size());
    while (result.unchangedCalls < common && sameCall(result.unchangedCalls)) ++result.unchangedCalls;
    // With a call added or removed, the calls after it no longer pair up by index. The count of
    // leading unchanged calls is still reported.
    if (now.calls.size() != old.calls.size()) return result;
    result.kind = Kind::Area;
    for (size_t c = result.unchangedCalls; c < now.calls.size(); ++c) {
        const Call& a = now.calls[c];
        const Call& b = old.calls[c];
        const Vertex* va = now.vertices.data() + a.firstVertex;
        const Vertex* vb = old.vertices.data() + b.firstVertex;
        const uint16_t* ia = now.indices.data() + a.firstIndex;
        const uint16_t* ib = old.indices.data() + b.firstIndex;
        // Indices are relative to their call, so equal ones mean the same triangles even if the
        // call's data starts elsewhere in the frame arrays.
        const bool sameShape = a.vertexCount == b.vertexCount && a.indexCount == b.indexCount &&
                               std::equal(ia, ia + a.indexCount, ib);
        const bool state = sameState(a, now, b, old);
        // A sprite of a batch shown or hidden: only the triangles that no longer line up.
        if (!sameShape && state && a.memberCount == 0 && a.stateVersion == b.stateVersion &&
            addReshaped(result, va, a.vertexCount, ia, a.indexCount, vb, b.vertexCount, ib, b.indexCount))
            continue;
        if (!sameShape || !state) {
            // The call changed as a whole: wherever it was and wherever it is now.
            Box box;
            for (uint32_t i = 0; i < a.vertexCount; ++i) box.add(va[i]);
            for (uint32_t i = 0; i < b.vertexCount; ++i) box.add(vb[i]);
            addArea(result, box);
            continue;
        }
        if (a.memberCount > 0) {
            // A merged run: a sprite whose state's values changed, wherever its vertices are
            // (each carries its place in the run in u: twice the place, plus 0..1).
            Box changed[MergedProgram::kMaxMembers];
            bool any = false;
            for (uint32_t m = 0; m < a.memberCount && m < MergedProgram::kMaxMembers; ++m)
                any |= now.memberVersions[a.firstMember + m] != old.memberVersions[b.firstMember + m];
            if (any) {
                for (uint32_t i = 0; i < a.vertexCount; ++i) {
                    // A vertex with u = 4.7 gives floor(2.35) = 2, the third member. The clamp to
                    // 0 keeps a negative u from being cast to unsigned.
                    const uint32_t m = static_cast<uint32_t>(std::max(0.0f, std::floor(va[i].u * 0.5f)));
                    if (m < a.memberCount && m < MergedProgram::kMaxMembers &&
                        now.memberVersions[a.firstMember + m] != old.memberVersions[b.firstMember + m]) {
                        // Old and new positions both count: the old place must be repainted too if
                        // the sprite moved. There is no continue after this branch, since vertices
                        // of other members may have changed as well.
                        changed[m].add(va[i]);
                        changed[m].add(vb[i]);
                    }
                }
                for (const Box& box : changed) addArea(result, box);
            }
        } else if (a.stateVersion != b.stateVersion) {
            // The state applies to the whole call, so its full old and new extent is marked. That
            // already covers any moved vertex, hence the continue.
            Box box;
            for (uint32_t i = 0; i < a.vertexCount; ++i) box.add(va[i]);
            for (uint32_t i = 0; i < b.vertexCount; ++i) box.add(vb[i]);
            addArea(result, box);
            continue;
        }
        if (std::memcmp(va, vb, a.vertexCount * sizeof(Vertex)) == 0) continue;
        // Same shape, some vertices moved or changed colour: every triangle touching one of
        // them, at its old and new place.
        for (uint32_t t = 0; t + 2 < a.indexCount; t += 3) {
            const uint16_t i0 = ia[t], i1 = ia[t + 1], i2 = ia[t + 2];
            if (sameVertex(va[i0], vb[i0]) && sameVertex(va[i1], vb[i1]) && sameVertex(va[i2], vb[i2]))
                continue;
            Box box;
            // The old position uses the same index, which is valid because both calls have equal
            // indices and vertex counts here.
            for (uint16_t i : {i0, i1, i2}) {
                box.add(va[i]);
                box.add(vb[i]);
            }
            addArea(result, box);
        }
    }
    // Differences that cover no area, such as calls without vertices, leave nothing to redraw.
    if (result.areaCount == 0) result.kind = Kind::None;
    return result;
}

// Swapping hands the recorded frame over without copying and reuses the older frame's storage. The
// current frame is empty afterwards, so compare() has to run before this.
void FrameDamage::commit() {
    std::swap(_current, _previous);
    _current.clear();
    _valid = true;
}

}  // namespace engine
