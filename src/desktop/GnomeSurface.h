#pragma once

#include "desktop/CommandRunner.h"
#include "desktop/DesktopSurface.h"
#include "desktop/DesktopUserSettings.h"
#include "desktop/GnomeShellExtension.h"
#include "desktop/SpannedWallpaper.h"

#include <filesystem>
#include <optional>

namespace orbiclock {

/// The GNOME desktop (and Budgie, which shares its background settings): one spanned PNG set as
/// org.gnome.desktop.background picture-uri and picture-uri-dark through gsettings.
///
/// With the live wallpaper extension (`live` places given) each update installs and switches on the
/// extension. While the shell runs it, the extension draws the minutes from the live wallpaper file:
/// the still image is set once per update (the overview and the lock screen show it) and the minute
/// renewals touch neither gsettings nor a PNG. While it does not run (a shell that loads new
/// extensions only at the next login, or extensions switched off) the images carry on as before.
class GnomeSurface final : public DesktopSurface {
public:
    /// The images go to `imageFolder`; the user's settings are saved once to `savedSettings`.
    GnomeSurface(CommandRunner& runner, std::filesystem::path imageFolder, std::filesystem::path savedSettings,
                 MonitorLayoutUnits units, std::optional<GnomeExtensionPlaces> live = std::nullopt);

    std::string name() const override { return m_live ? "GNOME, live extension" : "GNOME, picture-uri"; }
    /// Installs and switches on the extension; the still image is set again at the next show. Returns
    /// the line for the update's output while the shell does not run the extension.
    std::string prepareUpdate() override;
    /// Writes the spanned image to the name the shell does not show, points both URIs at it, then
    /// removes the other name. Does nothing when the pixels equal the last ones shown, nor while the
    /// extension runs and the still image of this update is set.
    void show(const std::vector<MonitorPicture>& pictures) override;
    /// Takes the extension away, empties both URIs, sets picture-options 'none' and primary-color to
    /// `rgb`, removes our images.
    void clear(std::uint32_t rgb) override;
    /// The shell spends about 0.15 s of CPU on each new background; a minute of the extension costs
    /// it far less.
    bool cheapRenewal() const override { return m_live; }
    /// None while the extension runs and the still picture of this update is set.
    bool wantsPictures() override;
    /// Whether the extension drew the last minute.
    bool live() const noexcept { return m_live; }

    /// The file name the user's settings are saved to, beside the desktop state file.
    static constexpr const char* kSavedSettingsName = "gnome-background.saved";

private:
    std::string get(const std::string& key);
    void set(const std::string& key, const std::string& value);
    void saveUserSettings();
    void showImage(const std::vector<MonitorPicture>& pictures);
    [[noreturn]] void fail(const std::string& what) const;

    CommandRunner& m_runner;
    SpannedWallpaper m_image;
    DesktopUserSettings m_saved;
    bool m_optionsSet = false; // picture-options and primary-color are ours since the last clear
    std::optional<GnomeShellExtension> m_extension;
    bool m_live = false;         // the shell runs the extension
    bool m_stillSet = false;     // the still image of this update is set while the extension runs
};

/// A GVariant string literal of `text` as gsettings reads it: 'text', with ' and \ escaped.
std::string gvariantString(const std::string& text);

/// "#rrggbb" of 0xRRGGBB.
std::string hexColor(std::uint32_t rgb);

} // namespace orbiclock
