/*
 * Keeps the program-wide table from compression method to a pair of stream makers. The stored and
 * deflated pairs are in place from the first use. Register adds a pair or replaces one, and Get
 * hands out the shared makers. A caller that already holds a maker keeps using it after a later
 * Register replaces the pair. The built-in makers ignore the archive and header arguments.
 */
#include "ZipHandlers.h"

#include <zlib.h>

#include "Exceptions.h"
#include "ZipDeflate.h"
#include "ZipStreams.h"

namespace {

// Stored entries use the same TStoredStream in both directions, with no coding of the data.
std::unique_ptr<TStream> StoredCompressor(TStream& stream, TZipFile&, TZipHeader&) {
    return std::make_unique<TStoredStream>(stream);
}

std::unique_ptr<TStream> StoredDecompressor(TStream& stream, TZipFile&, TZipHeader&) {
    return std::make_unique<TStoredStream>(stream);
}

std::unique_ptr<TStream> DeflateCompressor(TStream& stream, TZipFile&, TZipHeader&) {
    // Window bits -15 select raw deflate data, with no zlib header, at zlib's default level.
    return std::make_unique<TZCompressionStream>(stream, Z_DEFAULT_COMPRESSION, -15);
}

std::unique_ptr<TStream> DeflateDecompressor(TStream& stream, TZipFile&, TZipHeader&) {
    return std::make_unique<TZDecompressionStream>(stream, -15);
}

// Each maker gets its own shared_ptr, so the registry and every holder from Get use one object.
TCompressionHandler MakePair(TStreamConstructor compressor, TStreamConstructor decompressor) {
    return {std::make_shared<TStreamConstructor>(std::move(compressor)),
            std::make_shared<TStreamConstructor>(std::move(decompressor))};
}

}  // namespace

std::map<TZipCompression, TCompressionHandler>& CompressionHandlers::Map() {
    // The one piece of program-wide state; filled with the built-in pairs on first use.
    static std::map<TZipCompression, TCompressionHandler> handlers{
        {zcStored, MakePair(StoredCompressor, StoredDecompressor)},
        {zcDeflated, MakePair(DeflateCompressor, DeflateDecompressor)},
    };
    return handlers;
}

void CompressionHandlers::Register(TZipCompression method, TStreamConstructor compressor,
                                   TStreamConstructor decompressor) {
    // operator[] adds the method or overwrites its pair.
    Map()[method] = MakePair(std::move(compressor), std::move(decompressor));
}

bool CompressionHandlers::Contains(TZipCompression method) { return Map().count(method) != 0; }

TCompressionHandler CompressionHandlers::Get(TZipCompression method) {
    auto it = Map().find(method);
    // An unknown method raises EListError, which ZipCheck's RaiseForEntry turns into an
    // unsupported-method message naming the entry.
    if (it == Map().end()) throw EListError(rtl_msg::ListItemNotFound);
    return it->second;
}
