// The program-wide registry of compression handlers, keyed by method byte.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "Streams.h"
#include "ZipRecords.h"

class TZipFile;

// Wraps the archive stream (positioned at the entry's data) in a stream that
// compresses into it or decompresses from it. The result belongs to the caller.
using TStreamConstructor = std::function<std::unique_ptr<TStream>(TStream&, TZipFile&, TZipHeader&)>;
// A registered maker is one object shared by the registry and everyone who
// looked it up, captured state included; it lives as long as its last holder.
using TSharedStreamConstructor = std::shared_ptr<TStreamConstructor>;
using TCompressionHandler = std::pair<TSharedStreamConstructor, TSharedStreamConstructor>;  // compressor, decompressor

class CompressionHandlers {
public:
    static void Register(TZipCompression method, TStreamConstructor compressor, TStreamConstructor decompressor);
    static bool Contains(TZipCompression method);
    // The registered pair itself, not a copy of its makers; EListError
    // "項目が見つかりません" when the method has no pair.
    static TCompressionHandler Get(TZipCompression method);

private:
    static std::map<TZipCompression, TCompressionHandler>& Map();
};
