/*
 * Under GTK 3, strips the theme's padding from buttons by attaching one shared CSS provider to
 * each button's style context. The four GTK functions and the provider are looked up at run time
 * on first use. On every other toolkit the call does nothing.
 */
#include "app/CompactButton.h"

#include <dlfcn.h>

#include <wx/window.h>

#ifdef __WXGTK3__
namespace {
// The few GTK 3 calls this needs, looked up in the toolkit wx already runs
// on, so the build needs no GTK development headers.
struct SGtkStyling {
    void* (*newProvider)() = nullptr;
    int (*loadFromData)(void*, const char*, long, void**) = nullptr;
    void* (*styleContextOf)(void*) = nullptr;
    void (*addProvider)(void*, void*, unsigned) = nullptr;
    void* provider = nullptr;

    SGtkStyling() {
        newProvider = reinterpret_cast<void* (*)()>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
        loadFromData = reinterpret_cast<int (*)(void*, const char*, long, void**)>(
            dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
        styleContextOf = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_style_context"));
        addProvider = reinterpret_cast<void (*)(void*, void*, unsigned)>(
            dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider"));
        // If any of the four symbols is missing, provider stays null, and MakeButtonCompact then
        // returns without touching the button.
        if (newProvider == nullptr || loadFromData == nullptr || styleContextOf == nullptr || addProvider == nullptr)
            return;
        provider = newProvider();
        static const char kCss[] = "* { padding: 1px; min-width: 0; min-height: 0; }";
        // A length of -1 tells GTK that the CSS is a NUL-terminated string.
        if (provider != nullptr) loadFromData(provider, kCss, -1, nullptr);
    }
};

// Above the theme's and wx's own styles (GTK_STYLE_PROVIDER_PRIORITY_USER).
constexpr unsigned kUserPriority = 800;
}  // namespace
#endif

void MakeButtonCompact(wxWindow* button) {
#ifdef __WXGTK3__
    // Built once, on the first call, and reused for every later button.
    static SGtkStyling styling;
    if (button == nullptr || styling.provider == nullptr || button->GetHandle() == nullptr) return;
    styling.addProvider(styling.styleContextOf(button->GetHandle()), styling.provider, kUserPriority);
    // The new styles change the button's natural size, so wx must recompute its best size before
    // the next layout.
    button->InvalidateBestSize();
#else
    (void)button;
#endif
}
