/*
 * Keeps one red line of text at the top of a scene in step with the store's current problem. The
 * first non-empty problem builds the canvas and its label; later calls find them by name and only
 * switch them and replace the text.
 */
#include "app/save_notice.h"

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace resort {

void showSaveProblem(Scene& scene, const std::string& problem) {
    GameObject* notice = scene.find(kSaveNoticeName);
    if (!notice) {
        if (problem.empty()) return;
        notice = &scene.createObject(kSaveNoticeName);
        notice->addComponent<Canvas>().sortingOrder = 1000;
        GameObject& line = scene.createObject("Text", &notice->transform());
        UiRect& rect = line.addComponent<UiRect>();
        rect.anchorMin = Vec2(0.0f, 1.0f);
        rect.anchorMax = Vec2(1.0f, 1.0f);
        rect.pivot = Vec2(0.5f, 1.0f);
        // The anchors span the parent's width, so -20 leaves a margin of 10 on each side.
        rect.sizeDelta = Vec2(-20.0f, 36.0f);
        rect.anchoredPosition = Vec2(0.0f, -8.0f);
        Label& label = line.addComponent<Label>();
        label.fontSize = 20.0f;
        label.color = Color(0.85f, 0.1f, 0.1f, 1.0f);
    }
    notice->setActive(!problem.empty());
    if (GameObject* line = notice->findChild("Text"))
        if (Label* label = line->getComponent<Label>()) label->text = problem;
}

}  // namespace resort
