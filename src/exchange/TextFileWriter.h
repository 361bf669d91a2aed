#pragma once
// The exporters' text file: every "\n" written goes out as CR LF (the
// formats are Windows text files), numbers are formatted in the C locale
// whatever the program's locale, and every write and the close are checked,
// so a full disk is reported instead of leaving a truncated file unnoticed.
// The text goes to a temporary file beside the target, which Close renames
// over it once all is written and flushed (CReplacingFileWriter): a failed
// or abandoned export leaves the file that was there as it was.
//
//     CTextFileWriter out;
//     if (!out.Open(path)) { ReportSaveFailure(); return; }
//     out.Printf("v %f %f %f\n", x, y, z);
//     if (!out.Close()) ReportSaveFailure();

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CReplacingFileWriter;

class CTextFileWriter {
public:
    CTextFileWriter();
    // A writer destroyed without Close removes its temporary file; the
    // target stays as it was.
    ~CTextFileWriter();
    CTextFileWriter(const CTextFileWriter&) = delete;
    CTextFileWriter& operator=(const CTextFileWriter&) = delete;

    // Starts the file that will replace the one at path; false when it
    // cannot be made (a missing folder, a target that is no regular file or
    // may not be written).
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }

    // Writes the text with each "\n" as CR LF.
    void Write(std::string_view text);
    // printf-style formatting in the C locale, then Write.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Writes the rest, flushes and renames the file over the target; false
    // (and the target as it was) when any write, the flush or the rename
    // failed. Closing a writer that is not open returns whether it ever failed.
    bool Close();
    // Whether a write has failed so far (waits for the text handed over).
    bool Failed();

private:
    void FlushBuffer();

    std::unique_ptr<CReplacingFileWriter> m_file;
    std::vector<uint8_t> m_block;  // the buffer's bytes on their way to the file
    std::string m_buffer;
    bool m_failed = false;
};
