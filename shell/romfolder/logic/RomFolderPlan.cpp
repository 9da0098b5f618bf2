/*
 * Turns a folder scan into a plan of list rows and later applies it to a settings value.
 * PlanRomFolder reads the stored settings from the XML root and classifies each recognised ROM as
 * a monitor, a module or neither. It then adds unknown and skipped files, sorts all rows by path,
 * and picks a model to switch to when the current one would have no monitor ROM.
 * ApplyRomFolderPlan works on a MachineSettings value the caller reads again, sets monitor paths,
 * the switch, new packages and plugged modules in it, and creates the model elements in the root.
 * Each path goes through StorableRomPath first.
 */
#include "shell/romfolder/logic/RomFolderPlan.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "common/Files.h"
#include "common/Lang.h"
#include "common/Paths.h"
#include "machine/core/ModelCapabilities.h"
#include "machine/owner/MachineBuilder.h"
#include "shell/settings/logic/RomPackages.h"

namespace {

// Lower-cases ASCII A–Z only; other bytes, including UTF-8, are kept. Package names are compared
// through this.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The lead byte decides how many continuation bytes follow (110xxxxx one, 1110xxxx two, 11110xxx
// three). Any other byte fails, for example a stray continuation byte. Example: C3 A9 starts with
// cp 0x03, then (0x03<<6)|0x29 = 0xE9, which is at least 0x80 and so accepted.
bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off at the end fails. For a 2-byte string with a 2-byte lead at i=1, 1+1
        // >= 2 returns false.
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// A text that an XML element can hold and give back unchanged.
bool XmlKeeps(const std::string& s) {
    // Control bytes, including tab and newline, and DEL fail. Bytes from 0x80 up are left to the
    // UTF-8 check.
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return ValidUtf8(s);
}

// Cuts at the last dot unless it is the first character: "a.b.rmm" gives "a.b", while ".rmm" stays
// whole instead of becoming empty.
std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::vector<std::string> PackageNames(const RomPackagesSettings& packages) {
    std::vector<std::string> names;
    for (const RomPackageSettings& p : packages.packages) names.push_back(p.name);
    return names;
}

// Whether the package at holds the one file stored.
bool HoldsOnly(const RomPackagesSettings& packages, int at, const std::string& stored) {
    // A negative index (no package of that name) never holds the file.
    if (at < 0) return false;
    const RomFileList& files = packages.packages[size_t(at)].files;
    return files.size() == 1 && files[0].path == stored;
}

// An out-of-range model index gives false before models is indexed.
bool HasMonitorRom(const MachineSettings& value, int model) {
    return IsModelIndex(model) && MonitorRomThere(value.model.models[size_t(model)].romFile);
}

}  // namespace

// Gives the form of path to store in the document, or empty when none round-trips. Only an
// absolute path whose text XML keeps is taken. The relative form is preferred when it reads back
// to the same absolute path; otherwise the path itself is used when it reads back unchanged.
std::string StorableRomPath(const std::string& path) {
    if (path.empty() || path[0] != '/' || !XmlKeeps(path)) return {};
    const std::string relative = MakeRelativePath(path);
    // "-" is a gap in a package, "..." no file; a backslash of a relative path reads as '/'.
    if (relative != path && relative != "-" && relative != "..." && !relative.empty() &&
        StoredPathAbsolute(relative) == path)
        return relative;
    return StoredPathAbsolute(path) == path ? path : std::string();
}

// A monitor ROM counts as present only when the stored path resolves to a file with a positive
// size, so an empty file counts as missing.
bool MonitorRomThere(const std::string& romFile) {
    if (romFile.empty() || romFile == "...") return false;
    return GetFileSizeByName(StoredPathAbsolute(romFile)) > 0;
}

// Reads the settings from root on each call.
bool ModelHasMonitorRom(pugi::xml_node root, int model) { return HasMonitorRom(ReadMachineSettings(root), model); }

// There is work when a switch is planned, when any Monitor row exists, or when a Module row would
// create its package or is checked by default while another package is plugged in. MonitorSame,
// spare, bad and unstorable rows never count.
bool RomFolderPlan::HasWork() const {
    if (switchModel >= 0) return true;
    for (const RomFolderRow& r : rows) {
        if (r.kind == RomFolderRow::Kind::Monitor) return true;
        if (r.kind == RomFolderRow::Kind::Module && (!r.packageExists || (r.plugDefault && r.pluggedNow != r.package)))
            return true;
    }
    return false;
}

RomFolderPlan PlanRomFolder(const RomScanResult& scan, pugi::xml_node root) {
    using Kind = RomFolderRow::Kind;
    RomFolderPlan plan;
    plan.folderRead = scan.folderRead;
    const MachineSettings stored = ReadMachineSettings(root);
    plan.currentModel = stored.model.current;
    const bool raom = stored.raom.inserted;
    const std::vector<std::string> existing = PackageNames(stored.romPackages);
    std::set<std::string> taken;  // lower-case package names, the document's and the plan's
    for (const std::string& n : existing) taken.insert(Lower(n));
    std::set<int> plugChosen;  // models whose first offered module is checked

    for (const RecognisedRom& found : scan.recognised) {
        RomFolderRow row;
        row.path = found.path;
        row.rom = found.rom;
        // A negative index means the ROM's model is not one the builder knows; the row is then
        // only listed as Known.
        row.model = MachineBuilder::ModelIndex(found.rom.model);
        const bool monitor = found.rom.kind == "monitor", module = found.rom.kind == "module";
        if (row.model < 0 || (!monitor && !module)) {
            row.kind = Kind::Known;
            plan.rows.push_back(std::move(row));
            continue;
        }
        row.stored = StorableRomPath(found.path);
        // Tests run in order: not the scan's pick for that model, then an unstorable path, then
        // the wrong size, then a path already stored. Only a file that passes all of them becomes
        // Monitor.
        if (monitor) {
            const auto first = scan.monitors.find(found.rom.model);
            if (first == scan.monitors.end() || first->second.path != found.path)
                row.kind = Kind::MonitorSpare;
            else if (row.stored.empty())
                row.kind = Kind::Unstorable;
            else if (!MachineBuilder::MonitorRomFits(row.model, found.rom.size))
                row.kind = Kind::MonitorSize;
            else if (stored.model.models[size_t(row.model)].romFile == row.stored)
                row.kind = Kind::MonitorSame;
            else
                row.kind = Kind::Monitor;
            plan.rows.push_back(std::move(row));
            continue;
        }
        // Only modules the scan put in basicModules are used; any other recognised module file is
        // a spare copy.
        const bool chosen = std::any_of(scan.basicModules.begin(), scan.basicModules.end(),
                                        [&](const RecognisedRom& m) { return m.path == found.path; });
        int32_t status = 1;
        if (!chosen) {
            row.kind = Kind::ModuleSpare;
        } else if (row.stored.empty()) {
            row.kind = Kind::Unstorable;
        } else if (CheckRomFile(found.path, status), status != 0) {
            row.kind = Kind::ModuleBad;
        } else {
            row.kind = Kind::Module;
            // Named after the module; an equal package of that name is taken as it is, a
            // different one keeps its name and the new one gets a number.
            const std::string base = WithoutExtension(found.rom.name).empty() ? found.rom.name
                                                                               : WithoutExtension(found.rom.name);
            // Tries "base", "base (2)" … "base (999)". It takes the first name whose package holds
            // exactly this file, or else the first name free (ignoring case) in the document and
            // in earlier rows. Example: if "Basic" holds another file, n=1 fails both tests and
            // n=2 gives "Basic (2)".
            for (int n = 1; n < 1000 && row.package.empty(); ++n) {
                const std::string name = n == 1 ? base : base + " (" + std::to_string(n) + ")";
                const int at = FindPackage(existing, name);
                if (HoldsOnly(stored.romPackages, at, row.stored)) {
                    row.package = existing[size_t(at)];
                    row.packageExists = true;
                } else if (!taken.count(Lower(name))) {
                    row.package = name;
                    taken.insert(Lower(name));
                }
            }
            // All 999 names taken: the row is treated as a bad module.
            if (row.package.empty()) row.kind = Kind::ModuleBad;
            // A plug box is offered only for a usable module on a model whose capabilities include
            // a ROM module.
            row.plugOffered = row.kind == Kind::Module && Capabilities(row.model).romModule;
            if (row.plugOffered) {
                const std::string& now = stored.model.models[size_t(row.model)].romModuleName;
                const bool inserted = stored.model.models[size_t(row.model)].romModuleInserted;
                if (inserted) row.pluggedNow = now;
                // A module the user already plugged with another package stays as it is;
                // so does a model whose RAOM module would have to come out.
                const bool otherPlugged = inserted && !now.empty() && FindPackage(existing, now) >= 0 &&
                                          Lower(now) != Lower(row.package);
                const bool raomInTheWay = raom && row.model == plan.currentModel;
                // A package made by an earlier run and left out of the module then stays out.
                const bool leftOut = row.packageExists && Lower(now) != Lower(row.package);
                const bool pluggedAlready = row.packageExists && inserted && Lower(now) == Lower(row.package);
                // A plug that is already in place stays checked. Otherwise the box is checked only
                // when nothing blocks it and no earlier row of the same model was checked. Rows
                // are not yet sorted here, so "earlier" follows the scan order, not the path
                // order.
                row.plugDefault = pluggedAlready ||
                                  (!otherPlugged && !raomInTheWay && !leftOut && !plugChosen.count(row.model));
                if (row.plugDefault) plugChosen.insert(row.model);
            }
        }
        plan.rows.push_back(std::move(row));
    }
    // Unknown and skipped files get rows with only path, kind and skip reason. The sort that
    // follows mixes them with the recognised rows by path and keeps scan order for equal paths.
    for (const std::string& path : scan.unknown) {
        RomFolderRow row;
        row.kind = Kind::Unknown;
        row.path = path;
        plan.rows.push_back(std::move(row));
    }
    for (const SkippedFile& s : scan.skipped) {
        RomFolderRow row;
        row.kind = Kind::Skipped;
        row.path = s.path;
        row.skip = s.reason;
        plan.rows.push_back(std::move(row));
    }
    std::stable_sort(plan.rows.begin(), plan.rows.end(),
                     [](const RomFolderRow& a, const RomFolderRow& b) { return a.path < b.path; });

    // A current model left without a monitor ROM gives way to one that has one.
    auto setHere = [&](int model) {
        return std::any_of(plan.rows.begin(), plan.rows.end(),
                           [&](const RomFolderRow& r) { return r.kind == Kind::Monitor && r.model == model; });
    };
    // A switch is planned only when the current model gets no new monitor and has none now. The
    // first choice is the lowest model with a Monitor row; the second is the lowest other model
    // that already has a monitor ROM. Otherwise switchModel is left as it was.
    if (!setHere(plan.currentModel) && !HasMonitorRom(stored, plan.currentModel)) {
        for (int m = 0; m < kModelCount && plan.switchModel < 0; ++m)
            if (setHere(m)) plan.switchModel = m;
        for (int m = 0; m < kModelCount && plan.switchModel < 0; ++m)
            if (m != plan.currentModel && HasMonitorRom(stored, m)) plan.switchModel = m;
    }
    return plan;
}

// Changes value and adds model elements to root; returns whether value changed. Rows other than
// Monitor and Module are ignored.
bool ApplyRomFolderPlan(pugi::xml_node root, const RomFolderPlan& plan, const std::vector<bool>& plug,
                        MachineSettings& value) {
    using Kind = RomFolderRow::Kind;
    bool changed = false;
    // A null root leaves value untouched.
    if (!root) return false;
    for (const RomFolderRow& r : plan.rows) {
        if (r.kind != Kind::Monitor) continue;
        std::string& rom = value.model.models[size_t(r.model)].romFile;
        // A monitor path already stored adds no element and no change.
        if (rom == r.stored) continue;
        MakeModelElement(root, r.model, ModelPart::RomFile);
        rom = r.stored;
        changed = true;
    }
    int current = value.model.current;
    // The switch is made before the modules, so that the new current model's module and
    // the RAOM module are never plugged in together either.
    if (IsModelIndex(plan.switchModel) && plan.switchModel != current &&
        MonitorRomThere(value.model.models[size_t(plan.switchModel)].romFile)) {
        value.model.current = current = plan.switchModel;
        changed = true;
    }
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const RomFolderRow& r = plan.rows[i];
        if (r.kind != Kind::Module) continue;
        std::string name = r.package;
        // The package is looked up again in value, not in the plan, because the settings may
        // differ from those the plan was made from.
        const int at = FindPackage(PackageNames(value.romPackages), name);
        if (!HoldsOnly(value.romPackages, at, r.stored)) {
            if (at >= 0) continue;  // the name was taken since the plan was made: never refill a user's package
            ROM_FILE f;
            f.path = r.stored;
            // The name SavePackage returns is the one plugged in below; an empty result skips the
            // row.
            name = SavePackage(value.romPackages, name, {f});
            if (name.empty()) continue;
            changed = true;
        }
        // plug has the same index as plan.rows, and a missing entry counts as unchecked. An
        // unchecked module still gets its package created above.
        if (!r.plugOffered || i >= plug.size() || !plug[i]) continue;
        ModelElementSettings& m = value.model.models[size_t(r.model)];
        if (!m.romModuleInserted || m.romModuleName != name) {
            MakeModelElement(root, r.model, ModelPart::RomModule);
            m.romModuleInserted = true;
            m.romModuleName = name;
            changed = true;
        }
        // A ROM module and a RAOM module are never plugged in together.
        if (r.model == current && value.raom.inserted) {
            value.raom.inserted = false;
            changed = true;
        }
    }
    return changed;
}

// Any kind other than monitor, module or device gets the general ROM text.
std::string RomNameTexts::Kind(const std::string& kind) const {
    if (kind == "monitor") return monitor;
    if (kind == "module") return module;
    if (kind == "device") return device;
    return rom;
}

// Starts from RomNameTexts' own values; a key overrides one only when the language file gives a
// non-empty text.
RomNameTexts LoadRomNameTexts(const std::string& section) {
    RomNameTexts t;
    auto take = [&](const char* key, std::string& value) {
        const std::string text = LangText(section, key);
        if (!text.empty()) value = text;
    };
    take("text.RomName.OfModel", t.ofModel);
    take("text.RomName.Unsorted", t.unsorted);
    take("text.RomKind.Monitor", t.monitor);
    take("text.RomKind.Module", t.module);
    take("text.RomKind.Device", t.device);
    take("text.RomKind.Rom", t.rom);
    take("text.RomName.Unknown", t.unknown);
    return t;
}

namespace {
// Replaces the first "%1", then the first "%2" after the inserted a1, so a "%2" inside a1 stays.
// Example: "%1 of %2" with a1 "ROM %2" and a2 "Monitor" gives "ROM %2 of Monitor". A missing
// placeholder is skipped.
std::string Fill(std::string pattern, const std::string& a1, const std::string& a2) {
    const size_t p1 = pattern.find("%1");
    if (p1 != std::string::npos) pattern.replace(p1, 2, a1);
    const size_t p2 = pattern.find("%2", p1 == std::string::npos ? 0 : p1 + a1.size());
    if (p2 != std::string::npos) pattern.replace(p2, 2, a2);
    return pattern;
}
}  // namespace

// With a model caption, the ofModel pattern gets the caption and the kind text; without one, the
// unsorted pattern gets the ROM's own name instead.
std::string RomDisplayName(const KnownRom& rom, const std::string& modelCaption, const RomNameTexts& t) {
    if (!modelCaption.empty()) return Fill(t.ofModel, modelCaption, t.Kind(rom.kind));
    return Fill(t.unsorted, rom.name, t.Kind(rom.kind));
}
