// Tones looked up and PICTOGRAM's edge marks, written once for every vector
// width and included by each kernel file after its target is set, as
// vector_rows.h is. Table: LookUp(grays) the tones of a vector of grays.
// Lanes: Width, LoadU and StoreU, Broadcast, Left(tones, before) (each
// byte's left neighbour, the first byte's the last of `before`) and
// EdgeMarks(tones, left) (0xFF where the two differ by more than EdgeStep).
#pragma once

#include <cstdint>

#include "render/vector_kernels.h"

template <typename Lanes, typename Table>
void LookUpWith(const Table& table, const uint8_t* grays, int32_t count, uint8_t* tones) {
  for (int32_t k = 0; k < count; k += Lanes::Width) Lanes::StoreU(tones + k, table.LookUp(Lanes::LoadU(grays + k)));
}

// Each tone's left neighbour comes from the tones in the registers: a load
// from one byte before would straddle the stores that wrote them, and wait.
template <typename Lanes, typename Table>
void MarkEdgesWith(const Table& table, const uint8_t* grays, int32_t count, uint8_t edgeRef,
                   uint8_t* marks) {
  typename Lanes::Vector before = Lanes::Broadcast(edgeRef);
  for (int32_t k = 0; k < count; k += Lanes::Width) {
    const typename Lanes::Vector tones = table.LookUp(Lanes::LoadU(grays + k));
    Lanes::StoreU(marks + k, Lanes::EdgeMarks(tones, Lanes::Left(tones, before)));
    before = tones;
  }
}
