/*
 * Shows match state on labels and panels when told to, and passes button clicks on as events.
 * Knock-out and round-winner messages share one panel and one timer, held in messageSequence_, so
 * a new message always replaces the timer of the last one. The score and round lines, the
 * countdown and the result panel are set directly, mostly through helpers that skip null
 * references and unchanged text. References come from Configure or the public fields and must be
 * in place before OnStart, which lays out the widgets and builds the change-loadout button.
 */
#include "game/ui/MatchHUDController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/ArenaSelection.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/ArenaPresentation.h"
#include "game/presentation/PlainPalette.h"
#include "game/shell/OnlineSessionIntent.h"
#include "game/shell/SceneNavigator.h"
#include "game/ui/LoadoutPicker.h"
#include "game/ui/ProductionUi.h"

namespace game {
namespace {

constexpr engine::Color VictoryColor{0.2f, 0.9f, 1.0f, 1.0f};
constexpr engine::Color DefeatColor{1.0f, 0.3f, 0.28f, 1.0f};

void SetShown(engine::Entity* e, bool shown) {
  if (e) e->SetActive(shown);
}

// Leaves the label alone when the text is the same, so callers may repeat a call freely.
void SetTextIfChanged(engine::Label* label, const std::string& text) {
  if (label && label->Text() != text) label->SetText(text);
}

// Writes one colour channel as two hex digits. 0.2 gives 51, which is 33 in hex; a channel above
// 1, such as 1.2, is clamped to 255 and gives FF.
void AppendHex(std::string& out, float channel) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  const int v = std::clamp(static_cast<int>(std::lround(channel * 255.0f)), 0, 255);
  out.push_back(Digits[v >> 4]);
  out.push_back(Digits[v & 15]);
}

// Formats on the stack, so no temporary string is made. The buffer has room for the longest 32-bit
// value, -2147483648, with its terminator.
void AppendInt(std::string& out, int value) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", value);
  out.append(digits, static_cast<std::size_t>(std::max(0, n)));
}

}  // namespace

void MatchHUDController::Configure(engine::Label* score, engine::Label* round, engine::Entity* resultPanel,
                                   engine::Label* resultTitle, engine::Label* matchWinner, engine::Label* finalScores,
                                   engine::Button* rematch, engine::Button* mainMenu, engine::Entity* messagePanel,
                                   engine::Label* messageText, engine::Entity* countdown,
                                   engine::Label* countdownLabel) {
  scoreText = score;
  roundText = round;
  matchResultPanel = resultPanel;
  resultTitleText = resultTitle;
  matchWinnerText = matchWinner;
  finalScoresText = finalScores;
  rematchButton = rematch;
  mainMenuButton = mainMenu;
  skorrunPanel = messagePanel;
  skorrunText = messageText;
  countdownPanel = countdown;
  countdownText = countdownLabel;
  // Comes after the fields are set. If OnWake already wired other buttons, this removes those
  // listeners before adding the new ones.
  WireButtons();
  HideMatchResult();
  HideTransientMessage();
  HideCountdown();
}

// Wires the buttons here as well, for references set through the public fields instead of
// Configure.
void MatchHUDController::OnWake() {
  scoreBuilder_.reserve(160);
  WireButtons();
  HideMatchResult();
  HideCountdown();
}

// Configure does no layout, so a widget assigned after this point keeps its own position and
// style.
void MatchHUDController::OnStart() { Layout(); }

// A button that outlives the HUD must not keep its listeners.
void MatchHUDController::OnDestroyed() { UnwireButtons(); }

// Each listener goes before it is added again, so a click never raises an event twice.
void MatchHUDController::WireButtons() {
  UnwireButtons();
  engine::Ref<MatchHUDController> self(this);
  if (engine::Button* b = rematchButton.Get()) {
    rematchToken_ = b->Clicked.Subscribe([self] {
      if (auto* hud = self.Get()) hud->rematchRequested_.Invoke();
    });
    // Remembers which button holds the listener. rematchButton is public and may point elsewhere
    // by the time the listener is removed, and the token belongs to this button.
    wiredRematch_ = b;
  }
  if (engine::Button* b = mainMenuButton.Get()) {
    mainMenuToken_ = b->Clicked.Subscribe([self] {
      if (auto* hud = self.Get()) hud->mainMenuRequested_.Invoke();
    });
    wiredMainMenu_ = b;
  }
}

// Works on the remembered buttons, not the current fields. Resetting them makes a second call do
// nothing.
void MatchHUDController::UnwireButtons() {
  if (engine::Button* b = wiredRematch_.Get()) b->Clicked.Unsubscribe(rematchToken_);
  if (engine::Button* b = wiredMainMenu_.Get()) b->Clicked.Unsubscribe(mainMenuToken_);
  wiredRematch_.Reset();
  wiredMainMenu_.Reset();
}

void MatchHUDController::Layout() {
  // Offsets are measured from the top centre with negative y going down, so the round line at -36
  // sits above the score line at -85.
  const engine::Vec2 topCentre{0.5f, 1.0f};
  if (engine::Label* score = scoreText.Get()) {
    ProductionUi::Place(score->Rect(), topCentre, {0.0f, -85.0f}, {760.0f, 48.0f});
    score->SetFontSize(24.0f);
  }
  if (engine::Label* round = roundText.Get()) {
    ProductionUi::Place(round->Rect(), topCentre, {0.0f, -36.0f}, {550.0f, 44.0f});
    round->SetFontSize(24.0f);
  }
  engine::Entity* panel = matchResultPanel.Get();
  // Without a result panel its buttons are left as they are, and no change-loadout button is made.
  if (!panel) return;
  const engine::Vec2 centre{0.5f, 0.5f};
  if (engine::Button* rematch = rematchButton.Get()) {
    ProductionUi::Style(rematch, true);
    if (auto* rect = rematch->Find<engine::UiRect>()) ProductionUi::Place(*rect, centre, {-420.0f, -290.0f}, {360.0f, 90.0f});
  }
  if (engine::Button* menu = mainMenuButton.Get()) {
    ProductionUi::Style(menu, false);
    if (auto* rect = menu->Find<engine::UiRect>()) ProductionUi::Place(*rect, centre, {420.0f, -290.0f}, {360.0f, 90.0f});
  }
  // Built only once, so running the layout again cannot add a second button. It sits at x 0,
  // between rematch at -420 and main menu at 420.
  if (!changeLoadoutButton_) {
    engine::Ref<MatchHUDController> self(this);
    changeLoadoutButton_ = &ProductionUi::Button(*panel, ChangeLoadoutName, ChangeLoadoutLabel, {0.0f, -290.0f},
                                                 {400.0f, 90.0f}, [self] {
                                                   if (auto* hud = self.Get()) hud->OpenChangeLoadout();
                                                 });
  }
}

// Tests the whole hierarchy, so the result does not count as visible while a parent is inactive.
// The message check below looks only at the panel's own flag.
bool MatchHUDController::IsMatchResultVisible() const {
  const engine::Entity* panel = matchResultPanel.Get();
  return panel && panel->ActiveInHierarchy();
}

bool MatchHUDController::IsTransientMessageVisible() const {
  const engine::Entity* panel = skorrunPanel.Get();
  return panel && panel->ActiveSelf();
}

void MatchHUDController::HideMatchResult() {
  SetShown(matchResultPanel.Get(), false);
  CoverArenaBanner(false);
}

void MatchHUDController::CoverArenaBanner(bool covered) {
  if (ArenaPresentation* arena = GetScene().FindFirst<ArenaPresentation>()) arena->SetBannerCovered(covered);
}

void MatchHUDController::HideCountdown() { SetShown(countdownPanel.Get(), false); }

void MatchHUDController::HideTransientMessage() {
  // The timer must stop first: a RoundWinnerMessage still waiting its turn would otherwise bring
  // the panel back after it was hidden.
  if (messageSequence_ != 0) StopSequence(messageSequence_);
  messageSequence_ = 0;
  SetShown(skorrunPanel.Get(), false);
}

void MatchHUDController::ShowCountdown(const std::string& message) {
  SetTextIfChanged(countdownText.Get(), message);
  SetShown(countdownPanel.Get(), true);
}

// An id of 0 means no message is running. Stopping the old sequence keeps its timer from hiding
// the new message early: with knock-outs at 10.0 and 10.5 and a duration of 0.9, the hide due at
// 10.9 is dropped and the panel stays until about 11.4.
void MatchHUDController::StartMessage(engine::Sequence sequence) {
  if (messageSequence_ != 0) StopSequence(messageSequence_);
  messageSequence_ = 0;
  messageSequence_ = StartSequence(std::move(sequence));
}

void MatchHUDController::ShowSkorrun(const std::string& participantName) {
  const engine::Time& time = GetScene().GetWorld().GetTime();
  // Records when this message has had its full time, so a round-winner message can wait for it.
  skorrunVisibleUntil_ = time.UnscaledTime() + skorrunDuration;
  SetTextIfChanged(skorrunText.Get(), Upper(participantName) + " KNOCKED OUT");
  SetShown(skorrunPanel.Get(), true);
  StartMessage(HideMessageAfter(skorrunDuration));
}

engine::Sequence MatchHUDController::HideMessageAfter(float seconds) {
  co_await engine::RealSeconds{seconds};
  SetShown(skorrunPanel.Get(), false);
  // Clears the id so that the next message does not try to stop a finished sequence.
  messageSequence_ = 0;
}

// Tells the human by the object name, compared exactly with HumanObjectName; any other name counts
// as a lost round.
void MatchHUDController::ShowRoundWinner(const std::string& participantName) {
  std::string text =
      participantName == HumanObjectName ? std::string("ROUND WON") : "ROUND LOST\n" + Upper(participantName) + " WINS";
  StartMessage(RoundWinnerMessage(std::move(text)));
}

// Takes the text by value because the sequence outlives the call that started it.
engine::Sequence MatchHUDController::RoundWinnerMessage(std::string text) {
  // Lets a knock-out message finish first. One shown at 10.0 for 0.9 seconds, with the round won
  // at 10.3, gives a wait of 0.6; the winner then shows from 10.9 to 12.0. StartMessage has
  // already stopped the knock-out's own hide, so the panel stays up and only its text changes.
  const float wait = skorrunVisibleUntil_ - GetScene().GetWorld().GetTime().UnscaledTime();
  if (wait > 0.0f) co_await engine::RealSeconds{wait};
  SetTextIfChanged(skorrunText.Get(), text);
  SetShown(skorrunPanel.Get(), true);
  co_await engine::RealSeconds{roundWinnerDuration};
  SetShown(skorrunPanel.Get(), false);
  messageSequence_ = 0;
}

std::string MatchHUDController::RoundLine(int currentRound) {
  // The escaped bytes are the bullet character in UTF-8. Rounds below 1 read as ROUND 1.
  return "ROUND " + std::to_string(std::max(1, currentRound)) + "  \xE2\x80\xA2  FIRST TO 5";
}

void MatchHUDController::SetRoundLine(int currentRound) {
  const int round = std::max(1, currentRound);
  // Skips building the string when the round is unchanged, but not when the label is missing or
  // empty, so a blank label still gets its text. shownRound_ starts at -1, which no clamped round
  // can equal.
  if (round == shownRound_ && roundText && roundText->Text().size() > 0) return;
  shownRound_ = round;
  SetTextIfChanged(roundText.Get(), RoundLine(round));
}

void MatchHUDController::SetScores(const std::vector<engine::Ref<PlayerElimination>>& participants,
                                   const std::vector<int>& scores, int currentRound) {
  SetRoundLine(currentRound);
  BuildScoreLine(participants, scores, true, scoreBuilder_);
  SetTextIfChanged(scoreText.Get(), scoreBuilder_);
}

void MatchHUDController::SetScorePresentation(const std::string& scores, int currentRound) {
  SetTextIfChanged(scoreText.Get(), scores);
  SetRoundLine(currentRound);
}

// Uses only as many entries as both lists have. Null participants are skipped, but the others keep
// their index for number and colour: with the second of three missing and scores 2, 1, 0, the full
// form has a P1 YOU line with 2 and a P3 line with 0. Entry 0 is always labelled YOU, so the local
// player must come first in the list.
void MatchHUDController::BuildScoreLine(const std::vector<engine::Ref<PlayerElimination>>& participants,
                                        const std::vector<int>& scores, bool compact, std::string& out) {
  out.clear();
  const std::size_t count = std::min(participants.size(), scores.size());
  bool first = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (!participants[i]) continue;
    // Uses a flag instead of testing the index, because entry 0 may be the one skipped and the
    // line must not begin with a separator.
    if (!first) out.append(compact ? "     " : "\n");
    first = false;
    if (compact) {
      const engine::Color accent = PlainPalette::Accent(static_cast<std::int32_t>(i));
      out.append("<color=#");
      AppendHex(out, accent.r);
      AppendHex(out, accent.g);
      AppendHex(out, accent.b);
      out.push_back('>');
    }
    out.push_back('P');
    AppendInt(out, static_cast<int>(i) + 1);
    if (i == 0) out.append(" YOU");
    out.append(compact ? "   " : "      ");
    AppendInt(out, scores[i]);
    if (compact) out.append("</color>");
  }
}

void MatchHUDController::ShowMatchResult(PlayerElimination* winner, PlayerElimination* humanParticipant,
                                         const std::vector<engine::Ref<PlayerElimination>>& participants,
                                         const std::vector<int>& scores) {
  // Requires a winner, so a match without one is a defeat even when humanParticipant is null too.
  const bool humanWon = winner && winner == humanParticipant;
  if (engine::Label* title = resultTitleText.Get()) {
    title->SetText(humanWon ? "VICTORY" : "DEFEAT");
    title->SetColor(humanWon ? VictoryColor : DefeatColor);
  }
  SetTextIfChanged(matchWinnerText.Get(),
                   "MATCH COMPLETE\nWINNER: " + (winner ? Upper(winner->Owner().Name()) : std::string("NO ONE")));
  std::string full;
  BuildScoreLine(participants, scores, false, full);
  SetTextIfChanged(finalScoresText.Get(), full);
  // Clears the message and its timer, so no round-winner text can appear over the result panel.
  HideTransientMessage();
  HideCountdown();
  SetShown(matchResultPanel.Get(), true);
  CoverArenaBanner(true);
}

// Reads the mode and arena when the picker opens, and falls back to OrvelleSurvival and arena 0 if
// the scene lacks the objects that know them. The confirm callback captures only these two values,
// so it does not depend on the HUD.
void MatchHUDController::OpenChangeLoadout() {
  GameMode mode = GameMode::OrvelleSurvival;
  std::int32_t arenaId = 0;
  engine::Scene& scene = GetScene();
  if (const auto* authority = scene.FindFirst<LocalGameplayAuthority>()) mode = authority->Rules().Mode();
  if (const auto* arena = scene.FindFirst<OrvelleCollapseController>()) {
    if (const auto& definition = arena->Definition()) arenaId = definition->ArenaId();
  }
  // The picker saves the loadout before it calls back; the reloaded scene reads it.
  LoadoutPicker::Show(
      Owner(), mode,
      [mode, arenaId](const PlayerLoadout&) {
        // Clearing the online record also selects OrvelleSurvival, so it must come before the mode
        // is selected. The restart comes last, once both selections are in place for the reloaded
        // scene.
        OnlineSessionIntent::Clear();
        MatchModeSelection::Select(mode);
        ArenaSelection::Select(arenaId);
        SceneNavigator::RestartMatch();
      },
      {}, {}, ChangeLoadoutConfirmLabel);
}

std::string MatchHUDController::Upper(const std::string& text) {
  std::string upper = text;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold. It works byte by byte, so in the default C locale accented UTF-8 letters
  // stay as they are.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace game
