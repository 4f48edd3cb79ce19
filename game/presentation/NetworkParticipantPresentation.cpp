/*
 * Turns a participant id into a colour and a label, then pushes both onto the participant's
 * object. Apply works out the text and hands over to ApplyWithLabel, which tints the visual's
 * accent parts, finds or creates the nameplate and passes the identity on to the feedback and
 * visual components. Children are looked up by name before any is created, so repeated calls
 * update the same nameplate instead of stacking new ones.
 */
#include "game/presentation/NetworkParticipantPresentation.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/ShaderProperty.h"
#include "engine/ui/TextMesh.h"
#include "game/contracts/ISessionLabelQuery.h"
#include "game/contracts/ParticipantId.h"
#include "game/presentation/BillboardLabel.h"
#include "game/presentation/OrvelleDuelistVisual.h"
#include "game/presentation/ParticipantVisualFeedback.h"
#include "game/presentation/PresentationProfile.h"

namespace game {
namespace {

void TintAccentParts(const OrvelleDuelistVisual& visual, const engine::Color& accent) {
  engine::MaterialPropertyBlock block;
  for (const auto& ref : visual.PresentationRenderers()) {
    engine::Renderer* renderer = ref.Get();
    if (!renderer || !PresentationProfile::IsIdentityAccent(renderer->Owner().Name())) continue;
    // Reading the renderer's block before changing it keeps its other properties when the block is
    // written back, and lets one block serve the whole loop.
    renderer->GetPropertyBlock(block);
    block.SetColor(engine::ShaderProperty::BaseColor, accent);
    block.SetColor(engine::ShaderProperty::Color, accent);
    renderer->SetPropertyBlock(block);
  }
}

engine::Entity& EnsureNameplate(engine::Entity& holder) {
  if (engine::Entity* label = holder.FindChild("ParticipantLabel")) return *label;
  engine::Entity& label = holder.GetScene().CreateEntity("ParticipantLabel", &holder.GetTransform());
  label.GetTransform().SetLocalPosition(engine::Up * NetworkParticipantPresentation::LabelHeight);
  label.Add<BillboardLabel>().Configure(NetworkParticipantPresentation::LabelHeight);
  return label;
}

engine::TextMesh& EnsureText(engine::Entity& nameplate, bool isLocalOwner) {
  engine::Entity* text = nameplate.FindChild("Text");
  if (!text) text = &nameplate.GetScene().CreateEntity("Text", &nameplate.GetTransform());
  // An existing mesh is returned as it is; font size, character size and alignment are applied
  // only on creation.
  if (auto* mesh = text->Find<engine::TextMesh>()) return *mesh;
  auto& mesh = text->Add<engine::TextMesh>();
  mesh.SetFontSize(NetworkParticipantPresentation::LabelFontSize);
  mesh.SetCharacterSize(isLocalOwner ? NetworkParticipantPresentation::LocalOwnerCharacterSize
                                     : NetworkParticipantPresentation::OtherCharacterSize);
  mesh.SetAnchor(engine::TextAnchor::LowerCenter);
  mesh.SetAlignment(engine::TextLineAlignment::Center);
  return mesh;
}

}  // namespace

engine::Color NetworkParticipantPresentation::AccentColor(std::int32_t participantId) {
  // This check must come first: a negative remainder cast to size_t would index far outside the
  // array. For valid ids the colours repeat, so id 5 gives 5 % 4 = 1, the second entry.
  if (participantId < 0) return engine::Color::White();
  return AccentColors[static_cast<std::size_t>(participantId % 4)];
}

std::string NetworkParticipantPresentation::LabelText(std::int32_t participantId, bool isLocalOwner, bool isBot) {
  if (isLocalOwner) return "YOU";
  // The id is widened to 64 bits before adding 1, so the largest 32-bit id cannot overflow.
  if (isBot) return "BOT " + std::to_string(std::int64_t(participantId) + 1);
  if (auto label = ISessionLabelQuery::Ask(ParticipantId(participantId))) return *std::move(label);
  return participantId >= 0 ? "P" + std::to_string(std::int64_t(participantId) + 1) : "P?";
}

void NetworkParticipantPresentation::Apply(engine::Entity* root, std::int32_t participantId, bool isLocalOwner,
                                           bool isBot) {
  if (!root || participantId < 0) return;
  ApplyWithLabel(root, participantId, isLocalOwner, LabelText(participantId, isLocalOwner, isBot));
}

void NetworkParticipantPresentation::ApplyWithLabel(engine::Entity* root, std::int32_t participantId,
                                                    bool isLocalOwner, const std::string& label) {
  if (!root || participantId < 0) return;
  const engine::Color accent = AccentColor(participantId);
  OrvelleDuelistVisual* visual = root->FindInChildren<OrvelleDuelistVisual>(true);
  if (visual) TintAccentParts(*visual, accent);

  engine::Entity* visualRoot = root->FindChild("VisualRoot");
  engine::Entity& nameplate = EnsureNameplate(visualRoot ? *visualRoot : *root);
  engine::TextMesh& text = EnsureText(nameplate, isLocalOwner);
  text.SetText(label);
  // Blending toward white lightens the text, more so for the local owner: a red channel of 0.32
  // becomes 0.694 at 0.55 and 0.524 at 0.3.
  text.SetColor(engine::Lerp(accent, engine::Color::White(), isLocalOwner ? 0.55f : 0.3f));

  if (auto* feedback = root->Find<ParticipantVisualFeedback>()) feedback->SetIdentityColor(accent);
  if (visual) {
    engine::Entity* label = root->FindChild("ParticipantLabel");
    // EnsureNameplate puts the label under VisualRoot when there is one, so a search of the root's
    // own children alone can miss it.
    if (!label && visualRoot) label = visualRoot->FindChild("ParticipantLabel");
    visual->ConfigureIdentity(isLocalOwner, label ? engine::RefTo(label) : engine::Ref<engine::Entity>{});
  }
}

}  // namespace game
