#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace zorvan::machine {

// A fixed block of zero bytes whose pages the host provides only once they are written: a large
// calloc maps fresh zero pages instead of clearing memory, so the parts of the PC's memory or
// the card's DRAM that a run never uses cost it nothing.
class ZeroedBytes {
 public:
  explicit ZeroedBytes(size_t size) : bytes_(static_cast<uint8_t*>(std::calloc(size, 1))), size_(size) {
    if (bytes_ == nullptr) throw std::bad_alloc();
  }

  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  uint8_t& operator[](size_t index) { return bytes_.get()[index]; }
  uint8_t operator[](size_t index) const { return bytes_.get()[index]; }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t, Free> bytes_;
  size_t size_;
};

}  // namespace zorvan::machine
