/*
 * Builds the online match HUD in code and drives it from the match board, the peer and the local
 * participant's view. OnWake builds a hidden tree; OnFrame shows or hides it by match phase, looks
 * for the local participant and runs Refresh at a limited rate. The update methods compare fresh
 * values with the displayed ones and rebuild text only on a difference, sharing scores_ as a
 * scratch string that each clears before use. Button clicks go back out as an upgrade choice, a
 * rematch request or a way out of the match.
 */
#include "game/ui/NetworkCombatHud.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/IOnlineMatchBoard.h"
#include "game/contracts/IOnlinePeerView.h"
#include "game/contracts/IOnlineSessionStatus.h"
#include "game/contracts/OnlineMatchLinks.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/presentation/ArenaPresentation.h"
#include "game/shell/SceneNavigator.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellDefinition.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"
#include "game/ui/MatchHUDController.h"
#include "game/ui/MobileHUDController.h"
#include "game/ui/NetworkQualityHud.h"
#include "game/ui/NetworkRoundPresentation.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SafeAreaPanel.h"

namespace game {
namespace {

constexpr engine::Color White{1.0f, 1.0f, 1.0f, 1.0f};
constexpr engine::Color PanelColor{0.035f, 0.05f, 0.09f, 0.96f};
constexpr engine::Color VictoryColor{0.2f, 0.9f, 1.0f, 1.0f};
constexpr engine::Color DefeatColor{1.0f, 0.3f, 0.28f, 1.0f};
// About ten refreshes a second are enough while the phase stays the same; OnFrame lets a phase
// change through at once.
constexpr float RefreshSeconds = 0.1f;
// The warning hangs just under the arena's banner (its bottom 172 below the top): the gap
// between the score line (laid out down to 109) and the banner (from 128) is too small for it.
constexpr float ConnectionY = -189.5f;
// MAIN MENU's place at the right of the result panel's button row.
constexpr float MainMenuX = 385.0f;
// The result panel is 720 high, so 275 below its centre is 360 - 275 = 85 above its bottom edge,
// level with the rematch button, which is anchored to that edge.
constexpr float MainMenuY = -275.0f;
// The shipped upgrades take up to seven lines (a three-line description): at 18 units the block
// fits its rectangle and stays clear of the icon above it.
constexpr float ChoiceTextSize = 18.0f;
// The phase travels through this class as an int, so the states it tests are converted once here.
constexpr int Waiting = static_cast<int>(RoundState::Waiting);
constexpr int RoundOver = static_cast<int>(RoundState::RoundOver);
constexpr int UpgradeSelection = static_cast<int>(RoundState::UpgradeSelection);
constexpr int Resetting = static_cast<int>(RoundState::Resetting);
constexpr int MatchOver = static_cast<int>(RoundState::MatchOver);

// Accepts a null label and skips equal text, so callers may pass the same string on every refresh.
void SetText(engine::Label* label, const std::string& text) {
  if (label && label->Text() != text) label->SetText(text);
}

// Compares the object's own flag, not whether its parents are active, so a child can be prepared
// correctly while the panel around it is hidden.
void SetShown(engine::Entity* object, bool shown) {
  if (object && object->ActiveSelf() != shown) object->SetActive(shown);
}

void SetShown(engine::Button* button, bool shown) {
  if (button) SetShown(&button->Owner(), shown);
}

std::string Upper(std::string text) {
  // The cast to unsigned char is required because toupper is undefined for negative values other
  // than EOF, which a plain char can hold in non-ASCII text.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Appends a decimal number without creating a temporary string. Digits come out lowest first and
// are then written backwards: -120 is collected as 0, 2, 1 and appended as -120.
void AppendInt(std::string& out, int value) {
  char digits[16];
  int n = 0;
  // Negating in unsigned arithmetic also works for the smallest int, whose positive counterpart
  // does not fit in an int.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10u);
    magnitude /= 10u;
  } while (magnitude != 0u && n < 15);
  if (value < 0) out.push_back('-');
  while (n > 0) out.push_back(digits[--n]);
}

// Without a current session the match counts as not being quick play.
bool QuickPlay() {
  const IOnlineSessionStatus* session = OnlineSessionStatusLink::Current();
  return session && session->IsQuickPlay();
}

}  // namespace

// ---- Building --------------------------------------------------------------------------------

engine::Label& NetworkCombatHud::HudLabel(engine::Entity& parent, std::string name, engine::Vec2 anchor,
                                          engine::Vec2 position, engine::Vec2 size, float fontSize) {
  // The kit creates the label and Place then sets it again with the wanted anchor, so positions in
  // this class are offsets from that anchor. Hit testing is off so that HUD text does not take
  // touches.
  engine::Label& label = ProductionUi::Label(parent, std::move(name), "", position, size, fontSize);
  ProductionUi::Place(label.Rect(), anchor, position, size);
  label.SetColor(White);
  label.SetHitTarget(false);
  return label;
}

engine::Entity& NetworkCombatHud::HudPanel(engine::Entity& parent, std::string name, engine::Vec2 size) {
  engine::Image& panel = ProductionUi::Panel(parent, std::move(name), {0.0f, 0.0f}, size, PanelColor);
  ProductionUi::Place(panel.Rect(), {0.5f, 0.5f}, {0.0f, 0.0f}, size);
  return panel.Owner();
}

engine::Button& NetworkCombatHud::HudButton(engine::Entity& parent, std::string name, std::string caption,
                                            engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size,
                                            bool primary) {
  engine::Button& button = ProductionUi::Button(parent, std::move(name), std::move(caption), position, size, {}, primary);
  if (auto* rect = button.Find<engine::UiRect>()) ProductionUi::Place(*rect, anchor, position, size);
  if (engine::Entity* child = button.Owner().FindChild("Label")) {
    if (auto* rect = child->Find<engine::UiRect>()) {
      // The caption gets a margin inside the button, 14 units at each side and 12 above and below:
      // a 330 by 85 button has a 302 by 61 text area.
      ProductionUi::Place(*rect, {0.5f, 0.5f}, {0.0f, 0.0f}, {size.x - 28.0f, size.y - 24.0f});
    }
  }
  return button;
}

void NetworkCombatHud::OnWake() { Build(); }

void NetworkCombatHud::Build() {
  // root_ marks the tree as built, so a second call adds nothing.
  if (root_) return;
  engine::Scene& scene = GetScene();
  engine::Entity& root = scene.CreateEntity(RootName, &Owner().GetTransform());
  ProductionUi::Stretch(root.Add<engine::UiRect>());
  root_ = &root;
  // MobileHUDController sits on the root and looks for a child with this name, so its vitals panel
  // ends up inside this safe area too.
  engine::Entity& safe = scene.CreateEntity(std::string(ProductionUi::SafeAreaName), &root.GetTransform());
  ProductionUi::Stretch(safe.Add<engine::UiRect>());
  safe.Add<SafeAreaPanel>();

  const engine::Vec2 top{0.5f, 1.0f};
  const engine::Vec2 bottom{0.5f, 0.0f};
  engine::Label& scores = HudLabel(safe, "Scores", top, {0.0f, -65.0f}, {1100.0f, 62.0f}, 26.0f);
  // The score line marks the local player with colour and bold tags, which need rich text.
  scores.SetRichText(true);
  scoresText_ = &scores;
  roundText_ = &HudLabel(safe, "Round", top, {0.0f, -24.0f}, {350.0f, 35.0f}, 22.0f);
  engine::Label& message = HudLabel(safe, "RoundMessage", {0.5f, 0.62f}, {0.0f, 0.0f}, {650.0f, 130.0f}, 58.0f);
  message.SetBold(true);
  // Readable over the bright platform.
  message.SetOutline(engine::Color{0.0f, 0.0f, 0.0f, 0.85f}, 4.0f);
  roundMessage_ = &message;
  roundMessageObject_ = &message.Owner();
  // This label serves as the older read-out that MobileHUDController requires before it builds its
  // panel and then hides. Without it the vitals would not appear.
  impactText_ = &HudLabel(safe, "Impact", bottom, {0.0f, 90.0f}, {190.0f, 90.0f}, 30.0f);
  spellLevelsText_ = &HudLabel(safe, "SpellLevels", bottom, {0.0f, 44.0f}, {700.0f, 38.0f}, 20.0f);
  engine::Label& connection = HudLabel(safe, "ConnectionQuality", top, {0.0f, ConnectionY}, {700.0f, 35.0f}, 22.0f);

  // The round message label is shared: the view shows and hides its object as the countdown panel,
  // and ShowMessage writes through the view.
  view_ = &root.AddWith<MatchHUDController>([&](MatchHUDController& v) {
    v.scoreText = &scores;
    v.roundText = roundText_.Get();
    v.countdownPanel = &message.Owner();
    v.countdownText = &message;
  });
  impactView_ = &root.Add<MobileHUDController>();
  quality_ = &root.AddWith<NetworkQualityHud>([&](NetworkQualityHud& q) { q.Configure(&connection); });

  BuildUpgradePanel(safe);
  BuildResultPanel(safe);
  message.Owner().SetActive(false);
  // The whole tree starts hidden; OnFrame switches it on once a match is running.
  root.SetActive(false);
}

void NetworkCombatHud::BuildUpgradePanel(engine::Entity& safe) {
  engine::Entity& panel = HudPanel(safe, "UpgradeSelection", {1120.0f, 520.0f});
  upgradePanel_ = &panel;
  engine::Label& title = HudLabel(panel, "Title", {0.5f, 1.0f}, {0.0f, -52.0f}, {900.0f, 90.0f}, 34.0f);
  title.SetBold(true);
  upgradeTitle_ = &title;
  upgradeTimer_ = &HudLabel(panel, "Timer", {0.5f, 1.0f}, {0.0f, -118.0f}, {250.0f, 45.0f}, 27.0f);
  // Buttons 310 wide at a spacing of 350 leave gaps of 40, and the outer edges at 505 stay inside
  // the panel's half width of 560.
  const float xs[3] = {-350.0f, 0.0f, 350.0f};
  engine::Ref<NetworkCombatHud> self(this);
  for (int i = 0; i < 3; ++i) {
    engine::Button& button = HudButton(panel, "Choice" + std::to_string(i + 1), "", {0.5f, 0.5f}, {xs[i], 0.0f},
                                       {310.0f, 250.0f}, false);
    // The callback holds a reference and checks it on each click, so a click after the HUD is gone
    // does nothing. The captured i is the index later sent with the offer.
    button.Clicked.Subscribe([self, i] {
      if (NetworkCombatHud* hud = self.Get()) hud->SelectChoice(i);
    });
    upgradeButtons_[i] = &button;
    engine::Image& icon = ProductionUi::Panel(button.Owner(), std::string(ProductionUi::IconName), {0.0f, 78.0f},
                                              {64.0f, 64.0f}, White);
    icon.SetPreserveAspect(true);
    icon.SetHitTarget(false);
    // The icon stays off until an offer supplies a picture for it.
    icon.SetEnabled(false);
    upgradeIcons_[i] = &icon;
    if (engine::Entity* child = button.Owner().FindChild("Label")) {
      if (auto* rect = child->Find<engine::UiRect>()) ProductionUi::Place(*rect, {0.5f, 0.5f}, {0.0f, -22.0f}, {280.0f, 170.0f});
      if (auto* text = child->Find<engine::Label>()) {
        text->SetFontSize(ChoiceTextSize);
        text->SetWordWrap(true);
        upgradeTexts_[i] = text;
      }
    }
  }
  upgradeReadiness_ = &HudLabel(panel, "Readiness", {0.5f, 0.0f}, {0.0f, 45.0f}, {1000.0f, 60.0f}, 21.0f);
  panel.SetActive(false);
}

void NetworkCombatHud::BuildResultPanel(engine::Entity& safe) {
  engine::Entity& panel = HudPanel(safe, "MatchResult", {1180.0f, 720.0f});
  matchResultPanel_ = &panel;
  engine::Label& title = HudLabel(panel, "Title", {0.5f, 1.0f}, {0.0f, -80.0f}, {540.0f, 100.0f}, 64.0f);
  title.SetBold(true);
  matchResultTitle_ = &title;
  matchResultScores_ = &HudLabel(panel, "FinalScores", {0.5f, 0.55f}, {0.0f, 0.0f}, {420.0f, 240.0f}, 32.0f);
  // Names down the left, scores lined up on the right.
  matchResultScores_->SetWordWrap(false);
  // UpdateMatchResultPresentation writes one line per player, with a run of spaces between name
  // and score.
  matchResultScores_->SetValueColumn(true);
  engine::Ref<NetworkCombatHud> self(this);
  // Wraps an action on the HUD in a callback that first checks that the HUD still exists, so the
  // three buttons below share one guard.
  const auto act = [self](auto action) {
    return [self, action] {
      if (NetworkCombatHud* hud = self.Get()) action(*hud);
    };
  };
  engine::Button& rematch = HudButton(panel, "Rematch", "REMATCH", {0.5f, 0.0f}, {-385.0f, 85.0f}, {330.0f, 85.0f}, true);
  rematch.Clicked.Subscribe(act([](NetworkCombatHud& hud) { hud.OnRematch(); }));
  rematchButton_ = &rematch;
  // Kept because the caption changes between PLAY AGAIN and REMATCH with the kind of match.
  if (engine::Entity* child = rematch.Owner().FindChild("Label")) rematchLabel_ = child->Find<engine::Label>();
  // The kit's buttons sit from the centre: the row 85 units above the panel's bottom.
  engine::Button& loadout = HudButton(panel, "ChangeLoadout", "CHANGE LOADOUT", {0.5f, 0.5f}, {0.0f, -275.0f},
                                      {360.0f, 85.0f}, false);
  loadout.Clicked.Subscribe(act([](NetworkCombatHud& hud) { hud.ExitMatch(MenuReturnAction::Loadout); }));
  changeLoadoutButton_ = &loadout;
  engine::Button& menu = HudButton(panel, "MainMenu", "MAIN MENU", {0.5f, 0.5f}, {MainMenuX, MainMenuY}, {330.0f, 85.0f}, false);
  menu.Clicked.Subscribe(act([](NetworkCombatHud& hud) { hud.ExitMatch(MenuReturnAction::None); }));
  mainMenuButton_ = &menu;
  engine::Label& hint = ProductionUi::Label(panel, "RematchHint", RematchHintText, {0.0f, -175.0f}, {900.0f, 55.0f}, 25.0f);
  rematchHint_ = &hint;
  panel.SetActive(false);
}

// ---- Every frame -------------------------------------------------------------------------------

IOnlineParticipantView* NetworkCombatHud::Local() const { return local_.Get(); }

// Returns -2 when there is no local participant. That is neither a slot number from 0 to 3 nor the
// -1 that UpdateRoundMessage accepts as a round result.
int NetworkCombatHud::LocalId() const {
  const IOnlineParticipantView* local = Local();
  return local ? local->Id().Value : -2;
}

// Returns the players to list as a bit mask, bit 0 for slot 0: 5 (binary 0101) means slots 0 and
// 2. The roster of the match is preferred; only when its four low bits are empty is the mask put
// together from the slots occupied now.
int NetworkCombatHud::RosterMask() const {
  const IOnlineMatchBoard* hub = OnlineMatchBoardLink::Current();
  if (!hub) return 0;
  const int roster = hub->MatchRosterMask() & 0xF;
  if (roster != 0) return roster;
  int occupied = 0;
  for (int id = 0; id < 4; ++id) {
    if (hub->IsSlotOccupied(id)) occupied |= 1 << id;
  }
  return occupied;
}

bool NetworkCombatHud::Presented(int id, int roster) const { return (roster & (1 << id)) != 0; }

// Passes the state on only when it changes, since the scene search is too much to repeat on each
// refresh.
void NetworkCombatHud::CoverArenaBanner(bool covered) {
  if (covered == bannerCovered_) return;
  bannerCovered_ = covered;
  if (ArenaPresentation* arena = GetScene().FindFirst<ArenaPresentation>()) arena->SetBannerCovered(covered);
}

// Puts the HUD back to its state between matches and may run every frame while waiting. Dropping
// local_ makes FindLocal search again, and the reset markers let the next match redraw its score
// line and play its sounds even if the values repeat.
void NetworkCombatHud::Hide() {
  SetShown(root_.Get(), false);
  CoverArenaBanner(false);
  local_.Reset();
  localLoadout_.Reset();
  displayedRoster_ = -1;
  soundedRound_ = -1;
  soundedMatchWinner_ = -2;
  shownOfferId_ = 0;
  submittedOfferId_ = 0;
}

// Takes the first spawned participant that this peer owns and that is not a bot. When none has
// spawned yet nothing is changed, and OnFrame tries again on the next frame.
void NetworkCombatHud::FindLocal() {
  const IOnlinePeerView* peer = OnlinePeerLink::Current();
  if (!peer) return;
  peer->SpawnedParticipants(participants_);
  for (IOnlineParticipantView* view : participants_) {
    if (!view->IsOwner() || view->IsBot()) continue;
    local_ = engine::RefTo(view);
    engine::Entity& object = view->ParticipantObject();
    localLoadout_ = object.Find<SpellLoadout>();
    if (MobileHUDController* impact = impactView_.Get()) {
      // Points the vitals panel at the new participant. The old label's own object is passed as
      // its background, so that object is what gets hidden.
      impact->Configure(object.FindRef<PlayerImpact>(), impactText_, impactText_ ? engine::Ref<engine::Entity>(&impactText_->Owner()) : nullptr);
    }
    return;
  }
}

void NetworkCombatHud::OnFrame() {
  const IOnlineMatchBoard* hub = OnlineMatchBoardLink::Current();
  const IOnlinePeerView* peer = OnlinePeerLink::Current();
  const int phase = hub ? static_cast<int>(hub->Phase()) : Waiting;
  // A missing board or peer, a peer that is not listening and the waiting phase are handled alike:
  // there is no match to show.
  if (!hub || !peer || !peer->IsListening() || phase == Waiting) {
    Hide();
    return;
  }
  SetShown(root_.Get(), true);
  // The reference can become empty during a match, for instance when the participant's object is
  // gone; the search then starts again.
  if (!Local()) FindLocal();

  // Unscaled time keeps the refresh rate steady when the game's time scale changes.
  const double now = GetScene().GetWorld().GetTime().UnscaledTimeAsDouble();
  if (now < nextUiRefresh_ && phase == lastUiPhase_) return;
  lastUiPhase_ = phase;
  nextUiRefresh_ = now + RefreshSeconds;
  Refresh(phase);
}

// Refreshes outside the time limit without moving the next scheduled refresh. It does nothing
// while the HUD is hidden, so it cannot fill panels before OnFrame has decided that a match is
// running.
void NetworkCombatHud::RefreshNow() {
  const IOnlineMatchBoard* hub = OnlineMatchBoardLink::Current();
  if (!hub || !root_ || !root_->ActiveSelf()) return;
  Refresh(static_cast<int>(hub->Phase()));
}

// Needs a current match board, which both callers check, because the methods below use it without
// testing again. The result panel must be updated before the banner is covered, since its active
// flag decides that.
void NetworkCombatHud::Refresh(int phase) {
  UpdateSpellLevels();
  UpdateUpgradePresentation(phase);
  UpdateMatchResultPresentation(phase);
  UpdateScoreLine();
  UpdateRoundMessage(phase);
  // The result panel reaches over the banner on short screens; the vote stays below it.
  const engine::Entity* result = matchResultPanel_.Get();
  CoverArenaBanner(result && result->ActiveSelf());
}

void NetworkCombatHud::UpdateSpellLevels() {
  engine::Label* text = spellLevelsText_.Get();
  const SpellLoadout* loadout = localLoadout_.Get();
  if (!Local() || !loadout) {
    SetText(text, "");
    // Values that no slot can match are stored, so the text is written again when a loadout
    // returns, even an identical one.
    displayedLevels_.fill(-1);
    displayedSpells_.fill(nullptr);
    return;
  }
  bool changed = false;
  for (int slot = 0; slot < 4; ++slot) {
    // A slot without runtime state is recorded as level 0 and left out of the text below.
    const int level = loadout->GetRuntimeSpellState(slot) ? loadout->SlotLevel(slot) : 0;
    const SpellDefinition* spell = loadout->GetSpell(slot);
    if (level != displayedLevels_[slot] || spell != displayedSpells_[slot]) changed = true;
    // Every slot is recorded even after a difference is found, because the text is then rebuilt
    // from these arrays.
    displayedLevels_[slot] = level;
    displayedSpells_[slot] = spell;
  }
  if (!changed) return;
  scores_.clear();
  for (int slot = 0; slot < 4; ++slot) {
    if (!loadout->GetRuntimeSpellState(slot)) continue;
    if (!scores_.empty()) scores_.append("    ");
    scores_.append(ProductionUi::SpellName(loadout->GetSpell(slot)));
    scores_.append(" Lv");
    AppendInt(scores_, displayedLevels_[slot]);
  }
  SetText(text, scores_);
}

// Rebuilds the line of scores when the roster, the round, the local id or a score changes. With
// roster 5, local slot 2 and scores 3 and 1 it reads, tags aside, P1 with 3 followed by YOU with
// 1; slot numbers start at 0 and the shown ones at 1.
void NetworkCombatHud::UpdateScoreLine() {
  const IOnlineMatchBoard* hub = OnlineMatchBoardLink::Current();
  const int roster = RosterMask();
  const int round = hub->CurrentRound();
  const int local = LocalId();
  bool changed = roster != displayedRoster_ || round != displayedRound_ || local != displayedOwner_;
  for (int id = 0; id < 4; ++id) {
    const int score = hub->GetScore(id);
    if (score != displayedScores_[id]) changed = true;
    displayedScores_[id] = score;
  }
  if (!changed) return;
  displayedRoster_ = roster;
  displayedRound_ = round;
  displayedOwner_ = local;
  scores_.clear();
  for (int id = 0; id < 4; ++id) {
    if (!Presented(id, roster)) continue;
    if (!scores_.empty()) scores_.append("       ");
    if (id == local) {
      scores_.append("<color=#80DEFF><b>YOU   ");
      AppendInt(scores_, displayedScores_[id]);
      scores_.append("</b></color>");
    } else {
      scores_.push_back('P');
      AppendInt(scores_, id + 1);
      scores_.append("   ");
      AppendInt(scores_, displayedScores_[id]);
    }
  }
  if (MatchHUDController* view = view_.Get()) view->SetScorePresentation(scores_, round);
}

void NetworkCombatHud::ShowMessage(const std::string& text) {
  if (MatchHUDController* view = view_.Get()) view->ShowCountdown(text);
}

// Chooses the large centre message from the phase: the intro while resetting, the result after a
// round, nothing after the match. In the other phases the end of the intro decides, so the order
// of these tests matters.
void NetworkCombatHud::UpdateRoundMessage(int phase) {
  const IOnlineMatchBoard* hub = OnlineMatchBoardLink::Current();
  const IOnlinePeerView* peer = OnlinePeerLink::Current();
  const double serverTime = peer ? peer->ServerTime() : 0.0;
  MatchHUDController* view = view_.Get();
  if (phase == Resetting) {
    ShowMessage(NetworkRoundPresentation::Intro(hub->IntroEndsAt(), serverTime, hub->CurrentRound()));
  } else if (phase == RoundOver) {
    const int winner = hub->RoundWinner();
    ShowMessage(NetworkRoundPresentation::Result(winner, LocalId()));
    // Refresh repeats many times during this phase, so the round number is remembered to play the
    // sound once. A winner of -1 passes too; lower values do not play it and leave the round open
    // for a later refresh.
    if (winner >= -1 && soundedRound_ != hub->CurrentRound()) {
      soundedRound_ = hub->CurrentRound();
      CombatFeedback::RoundWin();
    }
  } else if (phase == MatchOver) {
    if (view) view->HideCountdown();
  } else if (serverTime < hub->IntroEndsAt() + 0.6) {
    // FIGHT stays for 0.6 seconds of server time after the intro: with an end at 100.0 it is shown
    // until 100.6.
    ShowMessage("FIGHT");
  } else if (view) {
    view->HideCountdown();
  }
}

// Shows the upgrade choice in three stages: waiting for an offer, choosing, and waiting after the
// choice. shownOfferId_ is the offer on screen and submittedOfferId_ the one already sent; both
// return to 0 when the phase ends or the local participant is missing.
void NetworkCombatHud::UpdateUpgradePresentation(int phase) {
  IOnlineParticipantView* local = Local();
  const bool shown = phase == UpgradeSelection && local;
  SetShown(upgradePanel_.Get(), shown);
  if (!shown) {
    shownOfferId_ = 0;
    submittedOfferId_ = 0;
    return;
  }
  const IOnlineMatchBoard* hub = OnlineMatchBoardLink::Current();
  std::int32_t offerId = 0, round = 0;
  // Cleared before the query so that choices of an earlier offer cannot remain in the array.
  for (auto& choice : upgradeChoices_) choice.reset();
  // An offer is accepted only for the current round, which keeps a late one from the previous
  // round off the screen. An offer already shown is not laid out again, so the highlighted button
  // survives later refreshes.
  if (local->TryGetCurrentUpgradeOffer(upgradeChoices_, offerId, round) && round == hub->CurrentRound() &&
      offerId != shownOfferId_) {
    shownOfferId_ = offerId;
    submittedOfferId_ = 0;
    // Forces the timer and the readiness line to be written anew for this offer.
    displayedSeconds_ = displayedRequired_ = displayedChosen_ = -1;
    const SpellLoadout* loadout = localLoadout_.Get();
    const std::shared_ptr<const SpellCatalog> catalog = SpellCatalog::Load();
    for (int i = 0; i < 3; ++i) {
      const SpellUpgradeDefinition* choice = upgradeChoices_[i].get();
      // The spell an upgrade belongs to is found through the player's own loadout; it stays null
      // when the choice or the loadout is missing.
      const SpellDefinition* spell = choice && loadout ? loadout->GetSpell(loadout->ResolveUpgradeSlot(choice)) : nullptr;
      if (engine::Label* text = upgradeTexts_[i].Get()) {
        text->SetText(choice ? Upper(ProductionUi::SpellName(spell)) + "\n\n" + choice->DisplayName() + "\n\n" +
                                   choice->Description()
                             : std::string(ProductionUi::UnavailableSpellName));
      }
      const SpellCatalogEntry* entry = spell && catalog ? catalog->Find(spell->StableId()) : nullptr;
      if (engine::Image* icon = upgradeIcons_[i].Get()) {
        // Without a catalogue entry or an icon name the picture is switched off, so the one from
        // an earlier offer does not stay.
        if (entry && !entry->icon.empty()) {
          ProductionUi::SetIcon(icon, entry->icon);
        } else {
          icon->SetEnabled(false);
        }
      }
      ProductionUi::Style(upgradeButtons_[i].Get(), false);
      // The kit's 28 units leave no room under the icon for the description.
      if (engine::Label* text = upgradeTexts_[i].Get()) text->SetFontSize(ChoiceTextSize);
      // Buttons were disabled after the previous choice and have to be enabled again for the new
      // offer.
      if (engine::Button* button = upgradeButtons_[i].Get()) button->SetInteractable(true);
    }
  }
  const bool offered = shownOfferId_ > 0;
  for (auto& button : upgradeButtons_) SetShown(button.Get(), offered);
  if (!offered) {
    SetText(upgradeTitle_.Get(), "WAITING FOR UPGRADE CHOICES...");
    SetText(upgradeReadiness_.Get(), "");
    SetText(upgradeTimer_.Get(), "");
    return;
  }
  // chosen comes from the participant's view, submitted only from this HUD having sent the choice.
  // chosen is tested first, so the title moves on once the choice is registered.
  const bool chosen = local->HasChosenUpgrade();
  const bool submitted = submittedOfferId_ == shownOfferId_;
  SetText(upgradeTitle_.Get(), chosen      ? "SELECTED\nWAITING FOR OTHER PLAYERS..."
                               : submitted ? "SENDING CHOICE\xE2\x80\xA6\nWaiting for host confirmation"
                                           : "CHOOSE AN UPGRADE");
  if (chosen || submitted) {
    for (auto& button : upgradeButtons_) {
      if (engine::Button* b = button.Get()) b->SetInteractable(false);
    }
  }
  const IOnlinePeerView* peer = OnlinePeerLink::Current();
  // Time left is never negative, and the missing peer case counts from server time 0. Rounding up
  // shows 4.2 seconds as 5s and reaches 0s only at the deadline; the cap of 9999 keeps the cast
  // within the int range.
  const double left = std::max(0.0, hub->UpgradeDeadline() - (peer ? peer->ServerTime() : 0.0));
  const int seconds = static_cast<int>(std::min(9999.0, std::ceil(left)));
  if (seconds != displayedSeconds_) {
    displayedSeconds_ = seconds;
    scores_.clear();
    AppendInt(scores_, seconds);
    scores_.push_back('s');
    SetText(upgradeTimer_.Get(), scores_);
  }
  const int required = hub->UpgradeRequiredMask();
  const int chosenMask = hub->UpgradeChosenMask();
  // Lists the players whose choice is required. With required 7, chosen 2 and local slot 0 the
  // line gives YOU as CHOOSING..., P2 as READY and P3 as CHOOSING....
  if (required != displayedRequired_ || chosenMask != displayedChosen_) {
    displayedRequired_ = required;
    displayedChosen_ = chosenMask;
    scores_.clear();
    const int localId = LocalId();
    for (int id = 0; id < 4; ++id) {
      if ((required & (1 << id)) == 0) continue;
      if (!scores_.empty()) scores_.append("     ");
      if (id == localId) {
        scores_.append("YOU ");
      } else {
        scores_.push_back('P');
        AppendInt(scores_, id + 1);
        scores_.push_back(' ');
      }
      scores_.append((chosenMask & (1 << id)) != 0 ? "READY" : "CHOOSING...");
    }
    SetText(upgradeReadiness_.Get(), scores_);
  }
}

// Sends the picked upgrade once per offer. Clicks without an offer, after a sent choice or without
// a local participant are ignored.
void NetworkCombatHud::SelectChoice(int index) {
  IOnlineParticipantView* local = Local();
  if (shownOfferId_ <= 0 || submittedOfferId_ == shownOfferId_ || !local) return;
  // The range test stands before the call, so only 0 to 2 is forwarded. If forwarding fails
  // nothing is marked as submitted, and the player can click again.
  if (index < 0 || index > 2 || !local->ForwardUpgradeChoice(shownOfferId_, index)) return;
  submittedOfferId_ = shownOfferId_;
  ProductionUi::Style(upgradeButtons_[index].Get(), true);
  // Styling the button resets its text size, so the smaller size has to be set again afterwards.
  if (engine::Label* text = upgradeTexts_[index].Get()) text->SetFontSize(ChoiceTextSize);
  for (auto& button : upgradeButtons_) {
    if (engine::Button* b = button.Get()) b->SetInteractable(false);
  }
  // This title lasts until the next refresh, which sets it from the chosen and submitted flags.
  SetText(upgradeTitle_.Get(), "SENDING\nWAITING FOR OTHER PLAYERS...");
}

// Fills the result panel when the match is over and a local participant exists. Text and buttons
// are redone only on a change, while the victory sound has its own marker below.
void NetworkCombatHud::UpdateMatchResultPresentation(int phase) {
  const IOnlineParticipantView* local = Local();
  const bool shown = phase == MatchOver && local;
  SetShown(matchResultPanel_.Get(), shown);
  if (!shown) {
    // -2 and -1 serve as values not yet shown, so the next result is laid out and sounded in full
    // even if it equals the last one.
    soundedMatchWinner_ = -2;
    displayedResultLocal_ = -2;
    displayedResultWinner_ = -2;
    displayedResultRoster_ = -1;
    return;
  }
  const IOnlineMatchBoard* hub = OnlineMatchBoardLink::Current();
  const bool quick = QuickPlay();
  const int winner = hub->MatchWinner();
  const int roster = RosterMask();
  const int localId = LocalId();
  bool changed = winner != displayedResultWinner_ || roster != displayedResultRoster_ ||
                 localId != displayedResultLocal_ || quick != displayedResultQuick_;
  for (int id = 0; id < 4; ++id) {
    const int score = hub->GetScore(id);
    if (score != displayedResultScores_[id]) changed = true;
    // Scores are stored for all four slots, also unlisted ones, so a later roster change can use
    // them at once.
    displayedResultScores_[id] = score;
  }
  if (changed) {
    displayedResultWinner_ = winner;
    displayedResultRoster_ = roster;
    displayedResultLocal_ = localId;
    displayedResultQuick_ = quick;
    if (engine::Label* title = matchResultTitle_.Get()) {
      const bool won = localId == winner;
      SetText(title, won ? "VICTORY" : "DEFEAT");
      title->SetColor(won ? VictoryColor : DefeatColor);
    }
    // One line per listed player: roster 5 with local slot 0 and scores 3 and 1 gives YOU with 3,
    // then P3 with 1.
    scores_.clear();
    for (int id = 0; id < 4; ++id) {
      if (!Presented(id, roster)) continue;
      if (!scores_.empty()) scores_.push_back('\n');
      if (id == localId) {
        scores_.append("YOU");
      } else {
        scores_.push_back('P');
        AppendInt(scores_, id + 1);
      }
      scores_.append("      ");
      AppendInt(scores_, displayedResultScores_[id]);
    }
    SetText(matchResultScores_.Get(), scores_);
    const bool server = local->IsServer();
    // In quick play everyone gets this button and CHANGE LOADOUT. Otherwise only the server can
    // ask for a rematch, and a client sees the hint in place of the button.
    SetShown(rematchButton_.Get(), quick || server);
    SetText(rematchLabel_.Get(), quick ? "PLAY AGAIN" : "REMATCH");
    SetShown(changeLoadoutButton_.Get(), quick);
    SetShown(rematchHint_ ? &rematchHint_->Owner() : nullptr, !quick && !server);
    SetShown(mainMenuButton_.Get(), true);
    // Alone in its row (a client outside quick play), MAIN MENU takes the row's centre.
    if (engine::Button* menu = mainMenuButton_.Get()) {
      const bool alone = !(quick || server);
      menu->Owner().Find<engine::UiRect>()->SetAnchoredPosition({alone ? 0.0f : MainMenuX, MainMenuY});
    }
  }
  // The winner is remembered apart from the layout, so a changed score or roster does not repeat
  // the sound. It plays only for the local player's own victory.
  if (winner != soundedMatchWinner_) {
    soundedMatchWinner_ = winner;
    if (winner == localId) CombatFeedback::MatchWin();
  }
}

// ---- Actions ----------------------------------------------------------------------------------

void NetworkCombatHud::OnRematch() {
  // Quick play has no rematch in the same session: the button leaves the match and the menu is
  // told to go on with quick play. Elsewhere the request goes through the local participant.
  if (QuickPlay()) {
    ExitMatch(MenuReturnAction::QuickPlay);
    return;
  }
  if (IOnlineParticipantView* local = Local()) local->RequestRematch();
}

void NetworkCombatHud::ExitMatch(MenuReturnAction destination) {
  // A second click, or a click on another exit button, is ignored once leaving has begun; the
  // first destination stands.
  if (exitRequested_) return;
  exitRequested_ = true;
  // The destination is stored before either way out begins, so it is in place when the menu loads.
  MenuReturnIntent::Set(destination);
  // With a session controller, leaving is handed over to it and no scene is loaded here. Without
  // one the network is stopped first, if there is something to stop, and then the menu is loaded
  // directly.
  if (IOnlineSessionLeave* session = OnlineMatchLinks::Current().sessionController.Get()) {
    session->RequestLeave();
    return;
  }
  if (INetworkBootstrapStop* stop = bootstrap.Get()) stop->Stop();
  SceneNavigator::LoadMainMenu();
}

}  // namespace game
