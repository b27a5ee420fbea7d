#pragma once
// One quarantine run: everything a removal flow deletes or edits is saved
// first, under one run id, in the run's folder of the quarantine of the
// place it lies in (the user's, written with the user's rights, or the
// machine's). The manifest of each folder is written again after every
// save, so a run cut short still leaves a record a restore can use.
//
// How a kind's Carry uses it: before anything of a plan is done, Ready(plan)
// (a quarantine folder that cannot be used stops the removal with the
// reason); then, for each action, Save(plan, index) before carrying it out
// (it reads and writes with the rights of the action's place itself: the
// user's for the user's places); an action whose save failed is not carried
// out and the entry's removal fails with the reason Save gave. A removal flow makes one Run current for all the
// entries it removes (RunScope); a Carry outside any flow gets a run of its
// own (Quarantine::Using).

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "catalogue/QuarantineManifest.h"
#include "catalogue/QuarantineRunRules.h"
#include "catalogue/RemovalPlan.h"

namespace Quarantine {

// Test hooks; the program itself never sets them.
struct RunHooks {
    // The folders below which the two quarantines lie ("Quillmere\Quarantine"
    // is added); empty: the user's local application data and the common
    // application data folder.
    std::wstring userBase;
    std::wstring machineBase;
    // Asked only about a machine folder its check refused: true accepts it.
    // Wine keeps no owner or access list of a folder, so the check refuses
    // every machine folder there; the Wine tests accept it where a probe
    // shows the system keeps no folder security. Never set in the program.
    std::function<bool(const std::wstring& folder)> acceptMachineFolder;
    // Asked before each save: a reason fails the save (empty lets it go on).
    std::function<std::wstring(const PlanAction& action)> failSave;
    // Asked for the free bytes of the volume a quarantine folder lies on, in
    // place of the system (none: not known).
    std::function<std::optional<std::uint64_t>(const std::wstring& folder)> freeSpace;
};
// Sets the hooks; gives back the ones set before.
RunHooks SetRunHooks(RunHooks hooks);

// The quarantine folder of a place as things stand now, made where missing
// (the user's with the calling thread's rights); its refusal when unusable.
struct Folder {
    std::wstring path;
    std::wstring refusal;
};
Folder QuarantineFolder(Place place);

// Runs `work` with the rights of the place: the user's (impersonated) or
// the program's; the reason when the user's cannot be had, else what work gave.
std::wstring WithRightsOf(Place place, const std::function<std::wstring()>& work);

class Run {
public:
    Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    const std::string& Id() const noexcept { return manifest_[0].runId; }

    // Makes (or checks) the folders of the places the plan's actions lie
    // in; why the plan may not go on, empty when it may. The user's folder
    // is made and written with the user's rights.
    std::wstring Ready(const RemovalPlan& plan);

    // Saves what action `index` of the plan is about to delete or edit as
    // it is now, with the rights of its place; empty when saved (or nothing
    // is there), else why not.
    std::wstring Save(const RemovalPlan& plan, std::size_t index);

    // The run folder of a place; empty while nothing was saved there.
    std::wstring RunFolder(Place place) const;

    // The run the removal flow in progress saves into; none outside a flow.
    static Run* Current() noexcept;

private:
    friend class RunScope;
    std::wstring ReadyPlace(Place place);
    Entry& EntryFor(Place place, const RemovalPlan& plan);
    std::wstring Record(Place place);

    Manifest manifest_[2];
    std::wstring folder_[2];  // the run folders, once made
    std::wstring refusal_[2];
    std::set<std::wstring> edited_;  // files whose bytes before the first edit are saved
};

// Makes a run current for its life: one removal flow, one run.
class RunScope {
public:
    RunScope();
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    Run& Get() noexcept { return run_; }

private:
    Run run_;
    Run* previous_;
};

// The current run, or one of the caller's own for a removal outside a flow.
class Using {
public:
    Using() : run_(Run::Current()) {
        if (!run_) run_ = &own_.emplace();
    }
    Run& operator*() noexcept { return *run_; }
    Run* operator->() noexcept { return run_; }

private:
    std::optional<Run> own_;
    Run* run_;
};

}  // namespace Quarantine
