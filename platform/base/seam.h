// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <utility>

namespace platform {

template<class Interface> class Seam;

// Keeps a provider installed in its seam for as long as it lives; the one
// installed before comes back when it goes. Installations end in the reverse
// order of their start, as scopes and members do.
template<class Interface> class [[nodiscard]] Installed
{
public:
    Installed(Seam<Interface> &seam, Interface *provider)
        : m_seam(&seam)
        , m_provider(provider)
        , m_previous(std::exchange(seam.m_provider, provider))
    { }
    Installed(Installed &&other) noexcept
        : m_seam(std::exchange(other.m_seam, nullptr))
        , m_provider(other.m_provider)
        , m_previous(other.m_previous)
    { }
    Installed(const Installed &) = delete;
    Installed &operator=(const Installed &) = delete;
    Installed &operator=(Installed &&) = delete;
    ~Installed()
    {
        if (m_seam && m_seam->m_provider == m_provider)
            m_seam->m_provider = m_previous;
    }

private:
    Seam<Interface> *m_seam;
    Interface *m_provider;
    Interface *m_previous;
};

// Where a lower layer reaches something it does not own: a view a window
// provides, or a service the program installs at start and a test replaces
// with a recording one. The user of a seam decides what none installed means.
//
//     inline platform::Seam<TrackView> trackView;          // beside the interface
//     if (TrackView *view = trackView.provider()) ...       // the logic
//     platform::Installed<TrackView> m_shown = trackView.install(this);  // a window
template<class Interface> class Seam
{
public:
    // The installed provider, or null.
    Interface *provider() const { return m_provider; }
    Installed<Interface> install(Interface *provider) { return { *this, provider }; }

private:
    friend class Installed<Interface>;
    Interface *m_provider = nullptr;
};

} // namespace platform
