/*
 * Implements TFileStream over a Win32 HANDLE or a POSIX descriptor, chosen at compile time. The
 * public constructor opens by TFileMode and raises on failure. CreateNew makes an exclusive create
 * and hands the handle to the private constructor, which only takes ownership. Each instance owns
 * one handle, which the destructor closes. A write that stops short keeps the OS code in
 * FWriteError, and WriteFailure turns it into the text that TStream::WriteBuffer and SetSize
 * append to their EWriteError.
 */
#include "FileStream.h"

#include "CodePage.h"
#include "Exceptions.h"
#include "FileSystem.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// Picks the exception by mode, so a failed create and a failed open can be told apart; both carry
// the absolute name and the OS's reason for code.
[[noreturn]] void RaiseOpenError(const std::wstring& fileName, TFileMode mode, int code) {
    if (mode == TFileMode::fmCreate)
        throw EFCreateError(FormatText(rtl_msg::CreateError, {ExpandFileName(fileName), SysErrorMessage(code)}));
    throw EFOpenError(FormatText(L"ファイル %s は開けません。 %s ", {ExpandFileName(fileName), SysErrorMessage(code)}));
}
}  // namespace

// Example: with FWriteError set this gives ": C:\out\a.bin (reason)"; after a short count with no
// OS error it gives ": C:\out\a.bin" alone.
std::wstring TFileStream::WriteFailure() const {
    const std::wstring file = ExpandFileName(FNameInMessages);
    if (FWriteError == 0) return FormatText(L": %s", {file});
    return FormatText(L": %s (%s)", {file, SysErrorMessage(FWriteError)});
}

#ifdef _WIN32

TFileStream::TFileStream(const std::wstring& fileName, TFileMode mode, const std::wstring* nameInMessages)
    : FFileName(fileName), FNameInMessages(nameInMessages ? *nameInMessages : fileName) {
    // fmCreate and fmOpenReadWrite both ask for read and write. Share mode 0 below keeps other
    // opens out while this handle lives.
    DWORD access = mode == TFileMode::fmOpenRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = mode == TFileMode::fmCreate ? CREATE_ALWAYS : OPEN_EXISTING;
    FHandle = CreateFileW(fileName.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) RaiseOpenError(FNameInMessages, mode, static_cast<int>(GetLastError()));
}

TFileStream::TFileStream(const std::wstring& fileName, const std::wstring* nameInMessages, THandle handle)
    : FFileName(fileName), FNameInMessages(nameInMessages ? *nameInMessages : fileName), FHandle(handle) {}

std::unique_ptr<TFileStream> TFileStream::CreateNew(const std::wstring& fileName, const std::wstring* nameInMessages,
                                                    const std::function<void()>& makeFolder) {
    // again turns true after the first pass, so makeFolder runs at most once; a second
    // folder-missing failure falls through to the raise.
    for (bool again = false;; again = true) {
        HANDLE handle = CreateFileW(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return std::unique_ptr<TFileStream>(new TFileStream(fileName, nameInMessages, handle));
        const int error = static_cast<int>(GetLastError());
        // Something already stands at the name, so nullptr is returned and nothing is created or
        // changed.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return nullptr;
        if (!again && makeFolder && IsFolderMissingError(error)) {
            makeFolder();
            continue;
        }
        RaiseOpenError(nameInMessages ? *nameInMessages : fileName, TFileMode::fmCreate, error);
    }
}

TFileStream::~TFileStream() { CloseHandle(FHandle); }

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    DWORD got = 0;
    // A single ReadFile may deliver fewer bytes than asked; got is 0 at the end of the file.
    if (!ReadFile(FHandle, buffer, static_cast<DWORD>(count), &got, nullptr)) throw EReadError(rtl_msg::ReadError);
    return static_cast<int32_t>(got);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    FWriteError = 0;
    const auto* p = static_cast<const char*>(buffer);
    int32_t total = 0;
    // Wine gives a full disk as a short count first; the next write says why.
    while (total < count) {
        DWORD put = 0;
        // On failure put may still count bytes written before the error, so they are added before
        // the loop is left.
        if (!WriteFile(FHandle, p + total, static_cast<DWORD>(count - total), &put, nullptr)) {
            FWriteError = static_cast<int>(GetLastError());
            total += static_cast<int32_t>(put);
            break;
        }
        // A success that writes nothing would loop forever; it stops here with FWriteError still
        // 0.
        if (put == 0) break;
        total += static_cast<int32_t>(put);
    }
    return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN : origin == TSeekOrigin::soCurrent ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(FHandle, distance, &result, method)) return -1;
    return result.QuadPart;
}

int64_t TFileStream::GetSize() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(FHandle, &size)) throw EReadError(rtl_msg::ReadError);
    return size.QuadPart;
}

void TFileStream::SetSize(int64_t newSize) {
    // SetEndOfFile cuts or extends at the file pointer, hence the seek to newSize and the saved
    // position.
    int64_t pos = Position();
    Seek(newSize, TSeekOrigin::soBeginning);
    if (!SetEndOfFile(FHandle)) {
        FWriteError = static_cast<int>(GetLastError());
        throw EWriteError(rtl_msg::WriteError + WriteFailure());
    }
    // A position beyond the new end stays at newSize and one inside it is restored: pos 10 with
    // newSize 4 leaves 4, pos 2 goes back to 2.
    if (pos < newSize) Seek(pos, TSeekOrigin::soBeginning);
}

#else

TFileStream::TFileStream(const std::wstring& fileName, TFileMode mode, const std::wstring* nameInMessages)
    : FFileName(fileName), FNameInMessages(nameInMessages ? *nameInMessages : fileName) {
    // O_CLOEXEC keeps the descriptor from being inherited across exec; the 0644 mode applies only
    // when the file is created, narrowed by the umask.
    int flags = O_CLOEXEC;
    if (mode == TFileMode::fmCreate) flags |= O_RDWR | O_CREAT | O_TRUNC;
    else if (mode == TFileMode::fmOpenRead) flags |= O_RDONLY;
    else flags |= O_RDWR;
    FHandle = ::open(ToUtf8(fileName).c_str(), flags, 0644);
    if (FHandle >= 0) {
        // A folder opens read-only on POSIX; refuse it as Windows does.
        struct stat st {};
        // errno is set after close, which may itself overwrite it, so the raised message gives the
        // folder reason.
        if (fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(FHandle);
            FHandle = -1;
            errno = EISDIR;
        }
    }
    if (FHandle < 0) RaiseOpenError(FNameInMessages, mode, errno);
}

TFileStream::TFileStream(const std::wstring& fileName, const std::wstring* nameInMessages, THandle handle)
    : FFileName(fileName), FNameInMessages(nameInMessages ? *nameInMessages : fileName), FHandle(handle) {}

std::unique_ptr<TFileStream> TFileStream::CreateNew(const std::wstring& fileName, const std::wstring* nameInMessages,
                                                    const std::function<void()>& makeFolder) {
    for (bool again = false;; again = true) {
        // With O_CREAT, O_EXCL fails with EEXIST when anything, even a symbolic link, stands at
        // the name.
        const int handle = ::open(ToUtf8(fileName).c_str(), O_CLOEXEC | O_RDWR | O_CREAT | O_EXCL, 0644);
        if (handle >= 0) return std::unique_ptr<TFileStream>(new TFileStream(fileName, nameInMessages, handle));
        const int error = errno;
        if (error == EEXIST) return nullptr;
        if (!again && makeFolder && IsFolderMissingError(error)) {
            makeFolder();
            continue;
        }
        RaiseOpenError(nameInMessages ? *nameInMessages : fileName, TFileMode::fmCreate, error);
    }
}

TFileStream::~TFileStream() { ::close(FHandle); }

int32_t TFileStream::Read(void* buffer, int32_t count) {
    auto* p = static_cast<char*>(buffer);
    int32_t total = 0;
    while (total < count) {
        // read may return fewer bytes than asked, so the loop reads on until count bytes or the
        // end of the file (r == 0); EINTR is retried.
        ssize_t r = ::read(FHandle, p + total, static_cast<size_t>(count - total));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw EReadError(rtl_msg::ReadError);
        if (r == 0) break;
        total += static_cast<int32_t>(r);
    }
    return total;
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    FWriteError = 0;
    const auto* p = static_cast<const char*>(buffer);
    int32_t total = 0;
    while (total < count) {
        ssize_t r = ::write(FHandle, p + total, static_cast<size_t>(count - total));
        if (r < 0 && errno == EINTR) continue;
        // A full disk shows as a short count; the reason is kept for the error.
        if (r < 0) FWriteError = errno;
        // r == 0 stops without a code, so WriteFailure then gives only the file name.
        if (r <= 0) break;
        total += static_cast<int32_t>(r);
    }
    return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    return static_cast<int64_t>(::lseek(FHandle, static_cast<off_t>(offset), whence));
}

int64_t TFileStream::GetSize() {
    struct stat st {};
    if (fstat(FHandle, &st) != 0) throw EReadError(rtl_msg::ReadError);
    return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
    // ftruncate leaves the file offset where it was.
    if (ftruncate(FHandle, static_cast<off_t>(newSize)) != 0) {
        FWriteError = errno;
        throw EWriteError(rtl_msg::WriteError + WriteFailure());
    }
    // Only a position past the new end is pulled back; position 10 with newSize 4 leaves 4.
    if (Position() > newSize) Seek(newSize, TSeekOrigin::soBeginning);
}

#endif
