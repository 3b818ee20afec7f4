// A stream over an OS file handle, opened without sharing unless the mode says.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Streams.h"

enum class TFileMode {
    fmCreate,        // create or empty; read and write
    fmOpenRead,      // existing file, read only
    fmOpenReadWrite  // existing file, read and write
};

class TFileStream : public TStream {
public:
    // Raises EFCreateError (fmCreate) or EFOpenError with the full name and the OS's reason.
    // nameInMessages, when given, is the name that the error texts show.
    TFileStream(const std::wstring& fileName, TFileMode mode, const std::wstring* nameInMessages = nullptr);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // A new file, read and write, as fmCreate makes it, but never over
    // anything that stands at that name: null then, with nothing touched.
    // Where its folder is missing, makeFolder (when given) is called to make
    // it, or to raise, and the file is tried once more. Any other failure
    // raises EFCreateError as the constructor does.
    static std::unique_ptr<TFileStream> CreateNew(const std::wstring& fileName,
                                                  const std::wstring* nameInMessages = nullptr,
                                                  const std::function<void()>& makeFolder = {});

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override;
    // A write that fails names the file and gives the OS's reason, also in
    // the EWriteError of SetSize.
    void SetSize(int64_t newSize) override;
    std::wstring WriteFailure() const override;

    const std::wstring& FileName() const { return FFileName; }

private:
#ifdef _WIN32
    using THandle = void*;
#else
    using THandle = int;
#endif
    // Takes over an open handle.
    TFileStream(const std::wstring& fileName, const std::wstring* nameInMessages, THandle handle);

    std::wstring FFileName;
    std::wstring FNameInMessages;
    int FWriteError = 0;  // the OS's code of the last write that failed; 0: none
    THandle FHandle;
};
