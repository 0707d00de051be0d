#ifndef VORX_ENC_SIDE_INFO_H
#define VORX_ENC_SIDE_INFO_H

#include <cstddef>
#include <cstdint>

#include "mpeg/mpeg_frame.h"

// The fields of MPEG-1 Layer III side information that the library reads or
// changes in a finished frame. Every granule and channel has a 59-bit block
// of the same layout, whatever its window type, so each field sits at a
// fixed bit offset.
namespace vorx {

unsigned mainDataBegin(const std::uint8_t* frame);
// Bits of main data (scale factors and Huffman code) of one granule's
// channel.
unsigned part23Length(const std::uint8_t* frame, ChannelMode mode, std::size_t granule, unsigned channel);
unsigned globalGain(const std::uint8_t* frame, ChannelMode mode, std::size_t granule, unsigned channel);
void setGlobalGain(std::uint8_t* frame, ChannelMode mode, std::size_t granule, unsigned channel, unsigned gain);

}  // namespace vorx

#endif
