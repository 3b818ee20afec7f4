// Writing an entry's data to a file: the pieces that a single extraction
// and the unpacking of a whole archive share.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "FileStream.h"
#include "ZipStreams.h"

// Reads an entry's data to its end, handing it to out block by block.
void CopyEntryData(TEntryStream& data, TStream& out);

// The name of the temporary file beside an output, by its suffix number.
std::wstring BesideName(const std::wstring& out, int suffix);

// A new file beside the output, under the first BesideName that nothing
// has yet; suffix receives its number. Raises EFCreateError naming the
// output when every name is taken. makeFolder as TFileStream::CreateNew.
std::unique_ptr<TFileStream> CreateBeside(const std::wstring& out, int& suffix,
                                          const std::function<void()>& makeFolder = {});

// Deletes a file, ignoring a failure.
void RemoveQuietly(const std::wstring& fileName);
