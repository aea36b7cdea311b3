#pragma once
// What the scenes page reads of the scene manager. Editor thread, without a
// lock: edits go through messages (the base scene is the page's own).

class Scene;

class ISceneEditorDelegate
{
public:
    virtual ~ISceneEditorDelegate() = default;
    // The live scene; throws std::out_of_range outside 0 to 95.
    virtual const Scene& GetScene(unsigned int scene) const = 0;
    // -1 when no scene was activated or selected.
    virtual int GetStoredCurrentSceneID() const noexcept = 0;
    virtual unsigned int GetBaseSceneID() const noexcept = 0;
    virtual void SetBaseSceneID(unsigned int scene) noexcept = 0;
};
