#pragma once
// A fixture that the benchmarks of one file share (a tool drag on a large
// mesh, say), made on first use and let go when a benchmark that used it
// ends (register Release as the benchmark's Teardown). A tool driver sets
// the host, the settings and the data folder for as long as it lives: let
// go, it puts them back, so the benchmarks after these find the process as
// they would alone, and no large mesh stays beside them.

#include <benchmark/benchmark.h>

#include <memory>

namespace bench {

template <class T>
class CBenchFixture {
public:
    T& Get() {
        if (m_object == nullptr) m_object = std::make_unique<T>();
        return *m_object;
    }
    void Release() { m_object.reset(); }

private:
    std::unique_ptr<T> m_object;
};

}  // namespace bench
