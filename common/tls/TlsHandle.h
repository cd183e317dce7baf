#pragma once

#include <memory>

namespace Zelvorin::Common {

// The shape shared by the OpenSSL wrappers: one owned heap cell that holds the object pointer, so an
// OpenSSL call with an out-parameter can store straight into the wrapper. Derived supplies the static
// create (a new empty object), adopt (from a raw pointer), share (for a copy) and release operations.
template <typename Derived, typename Object>
class TlsHandle
{
public:
    TlsHandle(const TlsHandle& other)
        : m_cell(new Object*(other.get() ? Derived::share(other.get()) : nullptr))
    {
    }

    virtual ~TlsHandle() { Derived::release(*m_cell); }

    // The cell itself: what it held before an OpenSSL call stores into it is not released here.
    // Const like the other conversions, so a test for truth never picks the always-set cell.
    operator Object**() const { return m_cell.get(); }
    operator Object*() const { return *m_cell; }

protected:
    explicit TlsHandle(Object* object)
        : m_cell(new Object*(object ? Derived::adopt(object) : Derived::create()))
    {
    }

    void assign(const TlsHandle& other)
    {
        if (this == &other || get() == other.get())
            return;
        Object* shared = other.get() ? Derived::share(other.get()) : nullptr;
        Derived::release(*m_cell);
        *m_cell = shared;
    }

    void assign(Object* object)
    {
        if (object == get())
            return;
        Object* adopted = object ? Derived::adopt(object) : nullptr;
        Derived::release(*m_cell);
        *m_cell = adopted;
    }

    Object* get() const { return *m_cell; }

private:
    std::unique_ptr<Object*> m_cell;
};

} // namespace Zelvorin::Common
