#pragma once
// The heads-up display of an online match, built in code when it wakes under its object
// ("OnlineCombatHUD" with a "SafeArea"). It keeps no match state: every frame it reads the
// spawned hub's board and this device's human participant (through the peer's view) and shows
// the score and round lines (through the offline HUD's view), the intro countdown and round
// results, the local impact (the touch vitals view), the local spell levels, the timed upgrade
// vote and the match result with rematch / play again, change loadout and main menu, plus the
// connection-quality label. Visible while a hub exists, the peer listens and the phase is not
// Waiting. Texts are rebuilt only when what they show changed, at most every 0.1 s of real
// time unless the phase changed; one builder is reused for the longer texts.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/contracts/IOnlineParticipantView.h"
#include "game/shell/MenuReturnIntent.h"

namespace engine {
class Button;
class Entity;
class Image;
class Label;
}  // namespace engine

namespace game {

class MatchHUDController;
class MobileHUDController;
class NetworkQualityHud;
class SpellDefinition;
class SpellLoadout;
class INetworkBootstrapStop;

class NetworkCombatHud : public engine::Component {
 public:
  static constexpr const char* RootName = "OnlineCombatHUD";
  static constexpr const char* RematchHintText = "Waiting for Host to rematch";

  // The scene's bootstrap, stopped by an exit when there is no session (optional).
  engine::Ref<INetworkBootstrapStop> bootstrap;

  void OnWake() override;
  void OnFrame() override;

  // Built parts.
  engine::Entity* Root() const { return root_.Get(); }
  engine::Entity* UpgradePanel() const { return upgradePanel_.Get(); }
  engine::Entity* MatchResultPanel() const { return matchResultPanel_.Get(); }
  engine::Label* ScoresText() const { return scoresText_.Get(); }
  engine::Label* RoundMessage() const { return roundMessage_.Get(); }
  engine::Label* SpellLevelsText() const { return spellLevelsText_.Get(); }
  NetworkQualityHud* Quality() const { return quality_.Get(); }
  bool ExitRequested() const { return exitRequested_; }

  // The refresh a frame past the 0.1 s throttle runs, now (benches); nothing while hidden.
  void RefreshNow();
  // A click on choice i (0..2).
  void SelectChoice(int index);
  void ExitMatch(MenuReturnAction destination);

 private:
  void Build();
  engine::Label& HudLabel(engine::Entity& parent, std::string name, engine::Vec2 anchor, engine::Vec2 position,
                          engine::Vec2 size, float fontSize);
  engine::Entity& HudPanel(engine::Entity& parent, std::string name, engine::Vec2 size);
  engine::Button& HudButton(engine::Entity& parent, std::string name, std::string caption, engine::Vec2 anchor,
                            engine::Vec2 position, engine::Vec2 size, bool primary);
  void BuildUpgradePanel(engine::Entity& safeArea);
  void BuildResultPanel(engine::Entity& safeArea);
  void Hide();
  void CoverArenaBanner(bool covered);
  void FindLocal();
  void Refresh(int phase);
  void UpdateSpellLevels();
  void UpdateUpgradePresentation(int phase);
  void UpdateMatchResultPresentation(int phase);
  void UpdateScoreLine();
  void UpdateRoundMessage(int phase);
  void ShowMessage(const std::string& text);
  void OnRematch();
  int LocalId() const;
  int RosterMask() const;
  bool Presented(int id, int roster) const;
  IOnlineParticipantView* Local() const;

  engine::Ref<engine::Entity> root_;
  engine::Ref<MatchHUDController> view_;
  engine::Ref<MobileHUDController> impactView_;
  engine::Ref<NetworkQualityHud> quality_;
  engine::Ref<engine::Label> scoresText_, roundText_, roundMessage_;
  engine::Ref<engine::Entity> roundMessageObject_;
  engine::Ref<engine::Label> impactText_, spellLevelsText_;
  engine::Ref<engine::Entity> upgradePanel_;
  engine::Ref<engine::Label> upgradeTitle_, upgradeTimer_, upgradeReadiness_;
  std::array<engine::Ref<engine::Button>, 3> upgradeButtons_;
  std::array<engine::Ref<engine::Label>, 3> upgradeTexts_;
  std::array<engine::Ref<engine::Image>, 3> upgradeIcons_;
  engine::Ref<engine::Entity> matchResultPanel_;
  bool bannerCovered_ = false;
  engine::Ref<engine::Label> matchResultTitle_, matchResultScores_, rematchLabel_, rematchHint_;
  engine::Ref<engine::Button> rematchButton_, changeLoadoutButton_, mainMenuButton_;

  engine::Ref<IOnlineParticipantView> local_;
  engine::Ref<SpellLoadout> localLoadout_;

  std::array<int, 4> displayedScores_{-1, -1, -1, -1};
  int displayedRoster_ = -1;
  int displayedRound_ = -1;
  int displayedOwner_ = -2;
  int displayedRequired_ = -1;
  int displayedChosen_ = -1;
  int displayedSeconds_ = -1;
  std::array<int, 4> displayedLevels_{-1, -1, -1, -1};
  std::array<const SpellDefinition*, 4> displayedSpells_{};
  std::array<int, 4> displayedResultScores_{-1, -1, -1, -1};
  int displayedResultWinner_ = -2;
  int displayedResultRoster_ = -1;
  int displayedResultLocal_ = -2;
  bool displayedResultQuick_ = false;
  int soundedRound_ = -1;
  int soundedMatchWinner_ = -2;
  std::array<IOnlineParticipantView::Upgrade, 3> upgradeChoices_{};
  std::int32_t shownOfferId_ = 0;
  std::int32_t submittedOfferId_ = 0;
  double nextUiRefresh_ = 0.0;
  int lastUiPhase_ = 0;
  std::string scores_;
  std::string shownMessage_;
  bool messageShown_ = false;
  bool exitRequested_ = false;
  std::vector<IOnlineParticipantView*> participants_;
};

}  // namespace game
