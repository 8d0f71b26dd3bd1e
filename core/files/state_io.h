// The fields of a machine state as bytes: little-endian, in a fixed order,
// with no gaps and no padding, in tagged sections (the format is described
// in the README and core/shell/save_state.h). Each device writes and reads its own fields
// with these, next to its record.
//
// A reader is defensive: once the bytes run out every further read fails
// and leaves its field alone, and the first field found outside its range
// refuses the whole state with a message that names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct StateWriter {
    std::vector<uint8_t>& out;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void U8(uint8_t v) { out.push_back(v); }
    void Bool(bool v) { out.push_back(v ? 1 : 0); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int k = 0; k < 4; ++k) U8(static_cast<uint8_t>(v >> (8 * k)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I64(int64_t v) {
        U32(static_cast<uint32_t>(static_cast<uint64_t>(v)));
        U32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
    // An int field of the record, written as 4 bytes.
    void Int(int v) { I32(static_cast<int32_t>(v)); }
};

struct StateReader {
    const uint8_t* p;
    size_t left;
    bool ok = true;
    std::string error;  // why the state was refused, once !ok

    bool Take(size_t n) {
        if (!ok) return false;
        if (left < n) {
            ok = false;
            error = "the state ends before its fields do";
            return false;
        }
        return true;
    }
    void Bytes(void* out, size_t n) {
        if (!Take(n)) return;
        std::memcpy(out, p, n);
        p += n, left -= n;
    }
    void U8(uint8_t& v) {
        if (!Take(1)) return;
        v = *p++, --left;
    }
    // Any byte but 0 is true.
    void Bool(bool& v) {
        uint8_t b = v;
        U8(b);
        v = b != 0;
    }
    void U16(uint16_t& v) {
        if (!Take(2)) return;
        v = static_cast<uint16_t>(p[0] | p[1] << 8);
        p += 2, left -= 2;
    }
    void U32(uint32_t& v) {
        if (!Take(4)) return;
        v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        p += 4, left -= 4;
    }
    void I32(int32_t& v) {
        uint32_t u = static_cast<uint32_t>(v);
        U32(u);
        v = static_cast<int32_t>(u);
    }
    void I64(int64_t& v) {
        if (!Take(8)) return;
        uint32_t low = 0, high = 0;
        U32(low);
        U32(high);
        v = static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
    }
    void Int(int& v) {
        int32_t w = v;
        I32(w);
        v = w;
    }

    // Refuses the state unless low <= value <= high; false once refused.
    bool Range(const char* name, int64_t value, int64_t low, int64_t high) {
        if (!ok) return false;
        if (value >= low && value <= high) return true;
        ok = false;
        error = std::string(name) + " " + std::to_string(value) + " is outside " + std::to_string(low) + ".." +
                std::to_string(high);
        return false;
    }
    // Refuses the state with `why` unless `holds`.
    bool Expect(bool holds, const std::string& why) {
        if (!ok) return false;
        if (holds) return true;
        ok = false;
        error = why;
        return false;
    }
};

// Sections: a 4-byte tag, the payload's length (4 bytes), the payload.
// StateSectionEnd fills in the length of the section begun at `at`.
inline size_t StateSectionBegin(StateWriter& w, const char tag[4]) {
    w.Bytes(tag, 4);
    const size_t at = w.out.size();
    w.U32(0);
    return at;
}
inline void StateSectionEnd(StateWriter& w, size_t at) {
    const uint32_t length = static_cast<uint32_t>(w.out.size() - at - 4);
    for (int k = 0; k < 4; ++k) w.out[at + k] = static_cast<uint8_t>(length >> (8 * k));
}

struct StateSection {
    char tag[4];
    const uint8_t* payload;
    size_t size;
};
// The sections of a state in their order; false, with `error`, when the
// last one runs past the end.
inline bool StateSections(const uint8_t* p, size_t size, std::vector<StateSection>& out, std::string& error) {
    out.clear();
    while (size > 0) {
        StateReader r{p, size, true, {}};
        StateSection s{};
        r.Bytes(s.tag, 4);
        uint32_t length = 0;
        r.U32(length);
        if (!r.ok || length > r.left) {
            error = "a section runs past the end of the state";
            return false;
        }
        s.payload = r.p;
        s.size = length;
        out.push_back(s);
        p = r.p + length;
        size = r.left - length;
    }
    return true;
}
