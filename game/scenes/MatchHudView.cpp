/*
 * Builds the match interface in code and connects it to the round driver. BuildMatchHud finds or
 * creates the canvas, lays out the panels through small local helpers, and only then adds the
 * controllers, handing each one pointers to the widgets it drives. Layers are stacked by nested
 * canvases with rising sorting orders, so the position of a panel among its siblings does not
 * decide what covers what between overlays. The returned view holds pointers to what callers may
 * need afterwards.
 */
#include "game/scenes/MatchHudView.h"

#include <array>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/ui/GamePauseController.h"
#include "game/ui/ImpactReadout.h"
#include "game/ui/MatchHUDController.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SafeAreaPanel.h"
#include "game/ui/SettingsPanelBuilder.h"
#include "game/ui/SettingsPanelController.h"
#include "game/ui/UpgradeSelectionController.h"

namespace game {
namespace {

using engine::Vec2;

// The fourth number is opacity: Scrim dims the arena but leaves it visible, Glass is lighter
// still, and Card is almost solid so text on it stays readable.
constexpr engine::Color Scrim{0.012f, 0.02f, 0.04f, 0.78f};
constexpr engine::Color Glass{0.025f, 0.038f, 0.068f, 0.6f};
constexpr engine::Color Card{0.05f, 0.08f, 0.125f, 0.97f};
constexpr engine::Color Gold = ProductionUi::Gold;
// The backdrop reaches this far past the safe area, so it covers the notch and the bars too.
constexpr float BackdropBleed = 600.0f;

// With the anchors on the parent's opposite corners, the offsets are measured from its edges, so
// the rect follows the parent's size. A bleed of 600 around a parent 1920 wide gives 1920 + 2 *
// 600 = 3120.
void StretchInto(engine::UiRect& rect, float bleed) {
  rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
  rect.SetPivot({0.5f, 0.5f});
  rect.SetOffsetMin({-bleed, -bleed});
  rect.SetOffsetMax({bleed, bleed});
}

// A layer over the safe area, drawn and hit-tested at `order`; its backdrop (when given a
// colour) takes every pointer aimed at what lies under it.
engine::Entity& Overlay(engine::Entity& parent, const char* name, int order, const engine::Color* backdrop) {
  engine::UiRect& layer = ProductionUi::Rect(parent, name, {}, {});
  ProductionUi::Stretch(layer);
  auto& canvas = layer.Owner().Add<engine::Canvas>();
  canvas.SetOverrideSorting(true);
  canvas.SetSortingOrder(order);
  layer.Owner().Add<engine::UiRaycaster>();
  // The backdrop is the first child made, so everything a caller adds to the returned entity comes
  // after it.
  if (backdrop) StretchInto(ProductionUi::Panel(layer.Owner(), "Backdrop", {}, {}, *backdrop).Rect(), BackdropBleed);
  return layer.Owner();
}

// Sets weight and colour on every label, so a caller that names neither gets regular text in the
// Ink colour.
engine::Label& Text(engine::Entity& parent, const char* name, const char* value, Vec2 position, Vec2 size, float px,
                    bool bold = false, const engine::Color& color = ProductionUi::Ink) {
  engine::Label& label = ProductionUi::Label(parent, name, value, position, size, px);
  label.SetBold(bold);
  label.SetColor(color);
  return label;
}

struct TopLine {
  engine::Label* score;
  engine::Label* round;
};

TopLine BuildTopLine(engine::Entity& safeArea) {
  engine::Image& bar = ProductionUi::Panel(safeArea, "TopBar", {}, {}, Glass);
  ProductionUi::Place(bar.Rect(), {0.5f, 1.0f}, {0.0f, -62.0f}, {820.0f, 104.0f});
  // Decoration must not catch pointers, or it would block input aimed at what lies behind it.
  bar.SetHitTarget(false);
  engine::Label& round = Text(safeArea, "RoundText", "", {}, {}, 24.0f, true, ProductionUi::Muted);
  ProductionUi::Place(round.Rect(), {0.5f, 1.0f}, {0.0f, -36.0f}, {550.0f, 44.0f});
  engine::Label& score = Text(safeArea, "ScoreText", "", {}, {}, 24.0f, true);
  // Lets markup inside the score string style parts of the line.
  score.SetRichText(true);
  ProductionUi::Place(score.Rect(), {0.5f, 1.0f}, {0.0f, -85.0f}, {760.0f, 48.0f});
  return {&score, &round};
}

// A large card: an accent stripe along its top, the spell's icon under it, and the text (which
// the panel insets below the icon).
engine::Button& Choice(engine::Entity& panel, int index) {
  constexpr Vec2 size{560.0f, 400.0f};
  // Index 1 is the middle card: 0, 1 and 2 give x -600, 0 and 600. Cards 560 wide then leave gaps
  // of 40.
  const float x = (static_cast<float>(index) - 1.0f) * 600.0f;
  // The name must stay in step with ChoicePath, which builds the same "Choice" plus index.
  engine::Button& button = ProductionUi::Button(panel, "Choice" + std::to_string(index), "", {x, -50.0f}, size);
  engine::Entity& card = button.Owner();
  if (auto* label = card.FindInChildren<engine::Label>(true)) {
    label->SetWordWrap(true);
    label->SetAlignment(engine::TextAlignment::TopCenter);
  }
  engine::Image& stripe = ProductionUi::Panel(card, "Stripe", {}, {}, ProductionUi::Accent);
  // A centre 3 below the top edge with a height of 6 puts the stripe flush with the card's edge.
  ProductionUi::Place(stripe.Rect(), {0.5f, 1.0f}, {0.0f, -3.0f}, {size.x, 6.0f});
  stripe.SetHitTarget(false);
  // The centre is at 400 / 2 - 46 = 154, so the icon covers 114 to 194 and ends where the stripe
  // begins.
  engine::Image& icon =
      ProductionUi::Panel(card, std::string(ProductionUi::IconName), {0.0f, size.y / 2.0f - 46.0f}, {80.0f, 80.0f},
                          engine::Color::White());
  icon.SetHitTarget(false);
  return button;
}

}  // namespace

// Index 2 gives "HUD/SafeArea/UpgradePanel/Choice2"; only 0 to 2 name a card that is built.
std::string MatchHudView::ChoicePath(int index) {
  return std::string(UpgradePanelPath) + "/Choice" + std::to_string(index);
}

// Call it once the participants and the round manager are in `objects`, since their pointers are
// copied into the controllers here. Panels come first and controllers last, because the
// controllers' fields point at the panels.
MatchHudView BuildMatchHud(engine::Scene& scene, const PrototypeArenaScene::Objects& objects, bool humanPicks) {
  MatchHudView view;
  // Adds an event system only when the scene has none, so this can run before or after other
  // interface builders.
  if (!scene.FindFirst<engine::UiEventSystem>()) scene.CreateEntity("EventSystem").Add<engine::UiEventSystem>();
  // The touch HUD may have made the canvas first; both share it.
  engine::Entity* existing = scene.Find(MatchHudView::RootName);
  // An existing "HUD" is reused only when it has both a canvas and a safe area child; otherwise a
  // new root is created below.
  engine::Entity* existingSafe = existing && existing->Find<engine::Canvas>()
                                     ? existing->FindChild(ProductionUi::SafeAreaName)
                                     : nullptr;
  if (!existingSafe) {
    existing = &scene.CreateEntity(std::string(MatchHudView::RootName));
    existing->Add<engine::Canvas>().SetSortingOrder(MatchHudView::HudOrder);
    existing->Add<engine::UiRaycaster>();
    engine::UiRect& safe = ProductionUi::Rect(*existing, std::string(ProductionUi::SafeAreaName), {}, {});
    ProductionUi::Stretch(safe);
    safe.Owner().Add<SafeAreaPanel>();
    existingSafe = &safe.Owner();
  }
  engine::Entity& root = *existing;
  engine::Entity& safeArea = *existingSafe;
  view.root = &root;
  view.safeArea = &safeArea;

  const TopLine top = BuildTopLine(safeArea);

  // The text is a child of the panel, so switching the panel on or off takes the text with it.
  engine::Image& message = ProductionUi::Panel(safeArea, "SkorrunPanel", {0.0f, 240.0f}, {860.0f, 136.0f}, Glass);
  message.SetHitTarget(false);
  engine::Label& messageText =
      Text(message.Owner(), "SkorrunText", "", {}, {820.0f, 128.0f}, 44.0f, true, Gold);
  messageText.SetOutline(engine::Color::Black(), 3.0f);
  message.Owner().SetActive(false);  // until the first knock-out

  // A bare rect with no image: only the digits are drawn, and the arena stays visible around them.
  engine::UiRect& countdown = ProductionUi::Rect(safeArea, "CountdownPanel", {0.0f, 60.0f}, {760.0f, 240.0f});
  engine::Label& countdownText =
      Text(countdown.Owner(), "CountdownText", "", {}, {760.0f, 240.0f}, 150.0f, true, ProductionUi::Accent);
  countdownText.SetOutline(engine::Color::Black(), 5.0f);

  engine::Image& impact = ProductionUi::Panel(safeArea, "ImpactReadout", {}, {}, Glass);
  ProductionUi::Place(impact.Rect(), {0.5f, 0.0f}, {0.0f, 70.0f}, {230.0f, 76.0f});
  impact.SetHitTarget(false);
  view.impactBackground = &impact.Owner();
  view.impactText = &Text(impact.Owner(), "ImpactText", "IMPACT 0%", {}, {210.0f, 64.0f}, 30.0f, true, Gold);
  impact.Owner().AddWith<ImpactReadout>([&](ImpactReadout& readout) {
    // The human's seat is recognised by its object name alone, so renaming that object would leave
    // the read-out without a source.
    for (PlayerElimination* p : objects.participants) {
      if (p->Owner().Name() == MatchHUDController::HumanObjectName) readout.impact = p->Find<PlayerImpact>();
    }
    readout.text = view.impactText;
  });

  // The upgrade panel: the round's result as title over three large choices.
  engine::Entity& upgrade = Overlay(safeArea, "UpgradePanel", MatchHudView::UpgradeOrder, &Scrim);
  engine::Label& upgradeTitle = Text(upgrade, "Title", "", {0.0f, 330.0f}, {1400.0f, 130.0f}, 44.0f, true);
  std::array<engine::Button*, 3> choices{};
  std::array<engine::Label*, 3> choiceTexts{};
  for (int i = 0; i < 3; ++i) {
    choices[i] = &Choice(upgrade, i);
    // Choice adds only image panels to the card, so the label found here is the button's own.
    choiceTexts[i] = choices[i]->Owner().FindInChildren<engine::Label>(true);
  }

  // The match result: a card with the title, the winner and the final scores; the controller
  // places the three buttons along its foot.
  engine::Entity& result = Overlay(safeArea, "MatchResultPanel", MatchHudView::ResultOrder, &Scrim);
  // Pointers pass through the card to the backdrop behind it, which still stops them from reaching
  // the HUD.
  ProductionUi::Panel(result, "Card", {0.0f, 0.0f}, {1380.0f, 800.0f}, Card).SetHitTarget(false);
  engine::Label& resultTitle = Text(result, "ResultTitle", "", {0.0f, 275.0f}, {1100.0f, 130.0f}, 100.0f, true);
  resultTitle.SetOutline(engine::Color::Black(), 4.0f);
  engine::Label& winner = Text(result, "MatchWinner", "", {0.0f, 125.0f}, {1200.0f, 110.0f}, 38.0f, true);
  // The final scores as a table: names down the left, scores lined up on the right.
  engine::Label& scores = Text(result, "FinalScores", "", {0.0f, -85.0f}, {360.0f, 200.0f}, 32.0f, false,
                               ProductionUi::Muted);
  // Without wrapping, each row of names and scores stays on one line and the value column keeps
  // its alignment.
  scores.SetWordWrap(false);
  scores.SetValueColumn(true);
  engine::Button& rematch = ProductionUi::Button(result, "RematchButton", "REMATCH", {}, {360.0f, 90.0f});
  engine::Button& resultMenu = ProductionUi::Button(result, "MainMenuButton", "MAIN MENU", {}, {360.0f, 90.0f});

  // MENU above the upgrade panel (a pause stays within reach while choosing), under the pause
  // panel it opens.
  engine::UiRect& pauseLayer = ProductionUi::Rect(safeArea, "PauseLayer", {}, {});
  ProductionUi::Stretch(pauseLayer);
  auto& pauseCanvas = pauseLayer.Owner().Add<engine::Canvas>();
  pauseCanvas.SetOverrideSorting(true);
  // Order 35 lies above the match result (30) as well as the upgrade panel (20). The layer has no
  // backdrop, so apart from the button itself it leaves the panels beneath it usable.
  pauseCanvas.SetSortingOrder(MatchHudView::PauseButtonOrder);
  pauseLayer.Owner().Add<engine::UiRaycaster>();
  engine::Button& pauseButton =
      ProductionUi::Button(pauseLayer.Owner(), "PauseButton", GamePauseController::PauseLabel, {}, {140.0f, 72.0f});

  engine::Entity& pausePanel = Overlay(safeArea, "PausePanel", MatchHudView::PauseOrder, &Scrim);
  ProductionUi::Panel(pausePanel, "Card", {0.0f, -5.0f}, {680.0f, 570.0f}, Card).SetHitTarget(false);
  Text(pausePanel, "Title", "PAUSED", {0.0f, 205.0f}, {640.0f, 100.0f}, 64.0f, true, ProductionUi::Accent);
  // The three buttons are 120 apart and 96 high, which leaves 24 between them.
  engine::Button& resume = ProductionUi::Button(pausePanel, "ResumeButton", "RESUME", {0.0f, 65.0f}, {480.0f, 96.0f});
  engine::Button& settings = ProductionUi::Button(pausePanel, "SettingsButton", "SETTINGS", {0.0f, -55.0f}, {480.0f, 96.0f});
  engine::Button& pauseMenu =
      ProductionUi::Button(pausePanel, "MainMenuButton", "MAIN MENU", {0.0f, -175.0f}, {480.0f, 96.0f});

  // Opened from the pause panel, so its order (50) must be higher than that panel's (40).
  SettingsPanelController& settingsPanel = SettingsPanelBuilder::Build(
      safeArea, SettingsPanelOptions{.sortingOrder = MatchHudView::SettingsOrder});

  // Added before the pause controller, which copies view.hud.
  view.hud = &root.AddWith<MatchHUDController>([&](MatchHUDController& hud) {
    hud.scoreText = top.score;
    hud.roundText = top.round;
    hud.matchResultPanel = &result;
    hud.resultTitleText = &resultTitle;
    hud.matchWinnerText = &winner;
    hud.finalScoresText = &scores;
    hud.rematchButton = &rematch;
    hud.mainMenuButton = &resultMenu;
    hud.skorrunPanel = &message.Owner();
    hud.skorrunText = &messageText;
    hud.countdownPanel = &countdown.Owner();
    hud.countdownText = &countdownText;
  });
  // Entry i of both arrays must belong to the same card, since the controller gets buttons and
  // texts as separate lists.
  view.upgradePanel = &root.AddWith<UpgradeSelectionController>([&](UpgradeSelectionController& panel) {
    panel.panel = &upgrade;
    panel.titleText = &upgradeTitle;
    for (int i = 0; i < 3; ++i) {
      panel.choiceButtons[i] = choices[i];
      panel.choiceTexts[i] = choiceTexts[i];
    }
    panel.roundManager = objects.roundManager;
  });
  // Must follow the HUD controller: view.hud is copied as a plain pointer and would still be null
  // any earlier.
  view.pause = &root.AddWith<GamePauseController>([&](GamePauseController& pause) {
    pause.roundManager = objects.roundManager;
    pause.matchHud = view.hud;
    pause.pauseButton = &pauseButton;
    pause.pausePanel = &pausePanel;
    pause.resumeButton = &resume;
    pause.settingsButton = &settings;
    pause.mainMenuButton = &pauseMenu;
    pause.settingsPanel = &settingsPanel;
  });

  // Without a round manager the interface is still built, just not linked to a driver. The upgrade
  // controller also exists when no human picks; only the driver's reference to it is left unset.
  if (RoundManager* round = objects.roundManager) {
    round->matchHudController = engine::MakeRef<IMatchHud>(view.hud);
    if (humanPicks) round->upgradeSelectionController = engine::MakeRef<IUpgradeSelectionPanel>(view.upgradePanel);
  }
  return view;
}

}  // namespace game
