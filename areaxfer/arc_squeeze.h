// ARC's squeezed method (4): Huffman codes over a stored decoding tree.
#pragma once

#include "areaxfer/arc_stream.h"

namespace areaxfer {

// Decodes a squeezed stream from in into out (which expands the runs).
// kBad for a tree that cannot be right; the end-of-stream code, or the end
// of the packed bytes, is kEnded.
ArcStreamEnd ArcUnsqueeze(ArcInput& in, ArcSink& out);

}  // namespace areaxfer
