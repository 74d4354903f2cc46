#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

// FrameDamage remembers what the last drawn frame asked the renderer to draw (every call's
// state, vertices and indices, in order) and tells the next frame what part of the screen it
// changes: nothing (a still screen), a rectangle (a pulsing mark, a moving ball), or everything
// (the calls no longer line up, something was drawn into a render texture during the walk, or
// the frame was invalidated). The areas cover every triangle that differs, at its old and its
// new place; a program state whose values changed counts as a change of the sprites drawn with
// it. Positions are the vertices' own (design units, world space).
// Owned by the renderer; main thread only. Vectors keep their capacity, so a steady frame
// allocates nothing.
class FrameDamage {
public:
    enum class Kind { None, Area, Full };
    struct Box {
        float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
        void add(const Vertex& v);
        bool empty() const { return minX > maxX; }
        float area() const { return empty() ? 0.0f : (maxX - minX) * (maxY - minY); }
    };
    // Changed places far apart stay apart (a pulsing mark in one corner and a clock in another
    // cost two small areas, not the screen between them), up to this many.
    static constexpr int kMaxAreas = 6;
    struct Result {
        Kind kind = Kind::Full;
        Box areas[kMaxAreas];  // for Area: areaCount boxes that do not overlap
        int areaCount = 0;
        // The leading calls drawn exactly as in the last committed frame (0 when nothing on
        // the screen can be trusted or something was drawn off the screen), whatever the kind.
        size_t unchangedCalls = 0;
    };

    // Starts collecting a frame.
    void begin();
    // One draw call of the frame, as the renderer forms it. members/units/textures describe a
    // merged run (empty otherwise).
    void record(const DrawState& state, const std::vector<Vertex>& vertices,
                const std::vector<uint16_t>& indices, const std::vector<ProgramState*>& members,
                const std::vector<int>& units, const std::vector<Texture2D*>& textures);
    // Something was drawn or cleared off the screen while the frame was formed.
    void recordOffscreen() { _current.offscreen = true; }
    // What the collected frame changes against the last committed one.
    Result compare() const;
    // The collected frame is now on the screen.
    void commit();
    // The next compare reports Full (nothing on the screen can be trusted).
    void invalidate() { _valid = false; }

private:
    struct Call {
        DrawState state;
        uint32_t firstVertex, vertexCount;
        uint32_t firstIndex, indexCount;
        uint32_t firstMember, memberCount;
        uint32_t firstTexture, textureCount;
        uint64_t stateVersion;  // of state.state (0 without one)
    };
    struct Frame {
        std::vector<Call> calls;
        std::vector<Vertex> vertices;
        std::vector<uint16_t> indices;
        std::vector<ProgramState*> members;
        std::vector<uint64_t> memberVersions;
        std::vector<int> units;
        std::vector<Texture2D*> textures;
        bool offscreen = false;
        void clear();
    };
    bool sameState(const Call& a, const Frame& fa, const Call& b, const Frame& fb) const;
    // Call c of the collected frame draws exactly what call c of the last one drew.
    bool sameCall(size_t c) const;
    static void addArea(Result& result, Box box);
    // A call of the same state that gained or lost triangles (a sprite of a batch shown or
    // hidden): the triangles before and after the change line up with the last frame's, so only
    // the ones between them are areas. False (nothing sure was added) when they do not line up.
    static bool addReshaped(Result& result, const Vertex* va, uint32_t vertexCount, const uint16_t* ia,
                            uint32_t indexCount, const Vertex* vb, uint32_t oldVertexCount,
                            const uint16_t* ib, uint32_t oldIndexCount);

    Frame _current;
    Frame _previous;
    bool _valid = false;
};

}  // namespace engine
