#pragma once
// The exporters' text file: every "\n" written goes out as CR LF (the
// formats are Windows text files), numbers are formatted in the C locale
// whatever the program's locale, and every write and the close are checked,
// so a full disk is reported instead of leaving a truncated file unnoticed.
//
//     CTextFileWriter out;
//     if (!out.Open(path)) { ReportSaveFailure(); return; }
//     out.Printf("v %f %f %f\n", x, y, z);
//     if (!out.Close()) ReportSaveFailure();

#include <cstdio>
#include <string>
#include <string_view>

class CTextFileWriter {
public:
    CTextFileWriter() = default;
    // Closes the file when still open (result ignored: call Close to know).
    ~CTextFileWriter();
    CTextFileWriter(const CTextFileWriter&) = delete;
    CTextFileWriter& operator=(const CTextFileWriter&) = delete;

    // Creates or truncates the file; false when it cannot be created.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }

    // Writes the text with each "\n" as CR LF.
    void Write(std::string_view text);
    // printf-style formatting in the C locale, then Write.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Flushes and closes; false when any write, the flush or the close failed.
    // Closing a writer that is not open returns whether it ever failed.
    bool Close();
    // Whether a write has failed so far.
    bool Failed() const { return m_failed; }

private:
    void FlushBuffer();

    std::FILE* m_file = nullptr;
    std::string m_buffer;
    bool m_failed = false;
};
