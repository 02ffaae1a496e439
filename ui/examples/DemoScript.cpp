/*
 * Computes, as a pure function of elapsed time, what the downloader window shows in a 16-second
 * loop: initializing, ready to start, downloading, paused, downloading again, validating and
 * finished. Downloading fills in progress, percentage text, size and a speed that alternates
 * between two formats. The other phases set their fields directly. Each call builds a fresh
 * DemoScene, so any field a phase leaves alone keeps the struct's default.
 */
#include "DemoScript.h"

#include <cstdio>

namespace brimbledemo {

namespace {

constexpr std::uint64_t kCycleMs = 16000;
constexpr double kTotalGb = 2.01;

// Widens byte by byte, so only ASCII input yields correct text.
std::u16string Ascii(const char* text) {
    std::u16string wide;
    for (; *text != '\0'; ++text) {
        wide += static_cast<char16_t>(static_cast<unsigned char>(*text));
    }
    return wide;
}

// As the downloader writes speeds: KB/s up to 1,000,000 bytes per second, M/s above.
std::u16string SpeedText(std::uint32_t bytesPerSecond) {
    // Example: 1000000 bytes/s gives 1000000 / 1024 = 976, "976KB/s"; 3586000 gives 3586000 /
    // 1048576 ≈ 3.42, "3.42M/s".
    char text[32];
    if (bytesPerSecond <= 1000000) {
        std::snprintf(text, sizeof text, "%uKB/s", bytesPerSecond / 1024);
    } else {
        std::snprintf(text, sizeof text, "%.2fM/s", bytesPerSecond / 1024.0 / 1024.0);
    }
    return Ascii(text);
}

std::u16string SizeText(double percent) {
    char text[48];
    // Example: 62.4 percent of 2.01 GB is 1.254, written "1.25 GB / 2.01 GB".
    std::snprintf(text, sizeof text, "%.2f GB / %.2f GB", kTotalGb * percent / 100.0, kTotalGb);
    return Ascii(text);
}

// "下载进度" (download progress) as the Chinese language table has it.
std::u16string ProgressText(double percent) {
    char number[16];
    std::snprintf(number, sizeof number, ":%.2f%%", percent);
    return u"下载进度" + Ascii(number);
}

void Downloading(DemoScene& scene, double percent, std::uint64_t ms) {
    scene.shown = DemoScene::Action::Pause;
    scene.actionEnabled = true;
    scene.browseEnabled = false;
    // The bar takes whole percent, truncated: 18.72 becomes 18.
    scene.progress = static_cast<int>(percent);
    scene.info = ProgressText(percent);
    scene.size = SizeText(percent);
    // Speeds wander between the two ways of writing them.
    scene.speed = SpeedText((ms / 700) % 3 == 0 ? 1000000u : 3586000u + (ms / 700) % 5 * 9000u);
}

} // namespace

DemoScene SceneAt(std::uint64_t elapsedMs) {
    // Example: 20500 ms wraps to t = 4500, inside the first download, at 62.4 × 1500 / 5000 =
    // 18.72 percent.
    const std::uint64_t t = elapsedMs % kCycleMs;
    DemoScene scene;
    scene.path = u"Please select a folder to save the file";
    if (t < 1500) {
        scene.info = u"Initializing, please wait...";
        return scene;
    }
    scene.version = u"1.0.3";
    scene.path = u"/home/player/Games/Ashmoor";
    if (t < 3000) {
        scene.info = u"Click the Start button to download";
        scene.actionEnabled = true;
        return scene;
    }
    // A long path, shortened in its middle, and a path with CJK folder names.
    scene.path = t < 8000 ? u"/home/player/Games/Library/Installers/Ashmoor Chronicles Complete "
                            u"Edition/Ashmoor"
                          : u"/home/玩家/游戏/Ashmoor";
    if (t < 8000) {
        Downloading(scene, 62.4 * static_cast<double>(t - 3000) / 5000.0, t);
    } else if (t < 9500) {
        // Paused leaves shown at Begin, so the start button comes back and is enabled.
        scene.progress = 62;
        scene.size = SizeText(62.4);
        scene.speed = SpeedText(0);
        scene.info = u"Download paused/suspended";
        scene.actionEnabled = true;
        scene.browseEnabled = false;
    } else if (t < 12000) {
        // This stretch adds up to 37.59 points, approaching 99.99 before the validating scene
        // shows 100.
        Downloading(scene, 62.4 + 37.59 * static_cast<double>(t - 9500) / 2500.0, t);
    } else if (t < 13000) {
        Downloading(scene, 100.0, t);
        scene.speed = SpeedText(0);
        scene.info = u"Validating files...";
    } else {
        scene.progress = 100;
        scene.size = SizeText(100.0);
        scene.speed = SpeedText(0);
        scene.info = u"Finished! Waiting to install";
        scene.shown = DemoScene::Action::Install;
        scene.actionEnabled = true;
        scene.browseEnabled = false;
    }
    return scene;
}

} // namespace brimbledemo
