// Reads fixed-size values from a fuzz input; past its end every byte is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumetra_fuzz {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <typename T>
    T take() {
        uint8_t bytes[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = pos_ < size_ ? data_[pos_++] : 0;
        T v;
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }
    const uint8_t* rest() const { return data_ + pos_; }
    size_t restSize() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace lumetra_fuzz
