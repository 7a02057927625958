#pragma once
// The wizard's state machine: numbered states, the policies that choose the next and previous
// state and allow a move, and the controller that owns the current state and tells its
// observers of every move.

#include <algorithm>
#include <vector>

namespace lumivane {

class InstallModel;

// The wizard states; most stand for one page. 1 and 3 are not used.
enum class WizardState : int {
  Start = 0,
  License = 2,
  CustomInstall = 4,
  Progress = 5,
  Complete = 6,
  ChooseHost = 7,
  Quit = 8,
  InstallError = 9,
  NotAdmin = 10,
  ChooseShortcuts = 11,
  HostRunning = 12,
  Unsupported = 13,
};

// Hears every move of the state controller.
class IStateChangeNotify {
 public:
  // Before the state changes from |oldState| to |newState|.
  virtual void StateChanging(WizardState oldState, WizardState newState) = 0;
  // After it changed.
  virtual void StateChanged(WizardState oldState, WizardState newState) = 0;

 protected:
  ~IStateChangeNotify() = default;
};

// What the main window, the pages and the model controller know of the state controller.
class IInstallStateController {
 public:
  // Moves to the next state, when allowed. Returns the resulting state.
  virtual WizardState Next(const InstallModel& model) = 0;
  // Moves to the previous state, when allowed. Returns the resulting state.
  virtual WizardState Back(const InstallModel& model) = 0;
  virtual WizardState State() const = 0;
  // Registers |observer| unless it is already registered.
  virtual void AddObserver(IStateChangeNotify* observer) = 0;

 protected:
  ~IInstallStateController() = default;
};

// Which state follows or precedes a state, given the machine and the model's choices. States
// without a rule map to themselves.
class InstallPerformStateChangePolicyFull {
 public:
  // From Complete in the Chinese edition, opens the maker's redirect page in the browser first.
  WizardState NextState(WizardState state, const InstallModel& model) const;
  WizardState PreviousState(WizardState state, const InstallModel& model) const;
};

// Whether the wizard may move from one state to another.
class InstallAllowStateChangePolicy {
 public:
  bool IsAllowed(WizardState fromState, WizardState toState, const InstallModel& model) const;
};

template <typename PerformPolicy, typename AllowPolicy>
class InstallStateControllerImpl : public IInstallStateController {
 public:
  InstallStateControllerImpl() = default;
  InstallStateControllerImpl(const InstallStateControllerImpl&) = delete;
  InstallStateControllerImpl& operator=(const InstallStateControllerImpl&) = delete;
  virtual ~InstallStateControllerImpl() = default;

  WizardState Next(const InstallModel& model) override {
    return SetState(performPolicy_.NextState(state_, model), model);
  }
  WizardState Back(const InstallModel& model) override {
    return SetState(performPolicy_.PreviousState(state_, model), model);
  }
  WizardState State() const override { return state_; }
  void AddObserver(IStateChangeNotify* observer) override {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
      observers_.push_back(observer);
  }

 private:
  WizardState SetState(WizardState target, const InstallModel& model) {
    const WizardState old = state_;
    if (!allowPolicy_.IsAllowed(old, target, model)) return state_;
    if (target == old) return state_;
    // Observers may register others, or move the wizard on, while they are being told.
    for (size_t i = 0; i < observers_.size(); ++i) observers_[i]->StateChanging(old, target);
    state_ = target;
    for (size_t i = 0; i < observers_.size(); ++i) observers_[i]->StateChanged(old, target);
    return state_;
  }

  std::vector<IStateChangeNotify*> observers_;
  WizardState state_ = WizardState::Start;
  PerformPolicy performPolicy_;
  AllowPolicy allowPolicy_;
};

using InstallStateController =
    InstallStateControllerImpl<InstallPerformStateChangePolicyFull, InstallAllowStateChangePolicy>;

}  // namespace lumivane
