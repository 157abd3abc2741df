// Covers the whole window while the session is locked; only the six digits of the code lift it.
// Its texts are fixed and shown as they stand in both interface languages.
import { Loader2, Shield, Sparkles } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { useUiStore } from '../../stores/uiStore';
import { useFocusReturn, wrapTab } from './focusTrap';
import { backspaceInBox, CODE_LENGTH, emptyBoxes, isComplete, pasteIntoBoxes, typeIntoBox } from './otpBoxes';

export const WRONG_CODE_MESSAGES = ['不要急哟，慢慢来~', '再试一次，差一点点 👀', '这个不对哦～', '再想想？🤔'];
export const INCOMPLETE_MESSAGE = '请输入完整的6位数字~';
export const VERIFY_FAILED_MESSAGE = '验证失败，请重试~';

const SHAKE_MS = 500;
const WELCOME_MS = 600;

export function LockOverlay() {
  const verifySecmodeCode = useUiStore((s) => s.verifySecmodeCode);
  const unlockSecmode = useUiStore((s) => s.unlockSecmode);
  const [boxes, setBoxes] = useState<string[]>(emptyBoxes);
  const [active, setActive] = useState(0);
  const [verifying, setVerifying] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [shaking, setShaking] = useState(false);
  const [success, setSuccess] = useState(false);
  const overlay = useRef<HTMLDivElement>(null);
  const inputs = useRef<(HTMLInputElement | null)[]>([]);
  const shakeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const ready = isComplete(boxes);

  const focusBox = useCallback((index: number) => {
    setActive(index);
    inputs.current[index]?.focus();
  }, []);

  useEffect(() => () => clearTimeout(shakeTimer.current), []);

  // On start, and once the boxes are enabled again after a verification, the active box has focus
  // (moves between boxes focus by themselves). A layout effect, so no frame is painted with one box
  // marked active while focus is still on the box that was disabled, and no digit typed then is lost.
  useLayoutEffect(() => {
    if (!verifying) inputs.current[active]?.focus();
  }, [verifying]);

  // Focus that strays (a click on the backdrop, a script) goes back to the active box.
  const activeInput = useCallback(() => inputs.current[active] ?? null, [active]);
  useFocusReturn(overlay, activeInput);

  const shake = () => {
    clearTimeout(shakeTimer.current);
    setShaking(true);
    shakeTimer.current = setTimeout(() => setShaking(false), SHAKE_MS);
  };

  const startOver = (message: string) => {
    setError(message);
    setBoxes(emptyBoxes());
    setActive(0);
    shake();
  };

  const submit = async () => {
    if (verifying || success) return;
    const code = boxes.join('');
    if (!isComplete(boxes)) {
      setError(INCOMPLETE_MESSAGE);
      shake();
      return;
    }
    setVerifying(true);
    setError(null);
    let matched: boolean | null;
    try {
      matched = await verifySecmodeCode(code);
    } catch {
      matched = null;
    }
    setVerifying(false);
    if (matched) {
      setSuccess(true);
      setTimeout(unlockSecmode, WELCOME_MS);
      return;
    }
    startOver(
      matched === null ? VERIFY_FAILED_MESSAGE : WRONG_CODE_MESSAGES[Math.floor(Math.random() * WRONG_CODE_MESSAGES.length)],
    );
  };

  const onChange = (index: number, text: string) => {
    const { boxes: next, focus } = typeIntoBox(boxes, index, text);
    setBoxes(next);
    if (focus !== null) focusBox(focus);
    if (error !== null) setError(null);
  };

  const onBoxKeyDown = (index: number, event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Backspace') {
      event.preventDefault();
      const { boxes: next, focus } = backspaceInBox(boxes, index);
      setBoxes(next);
      focusBox(focus);
    } else if (event.key === 'ArrowLeft' && index > 0) {
      event.preventDefault();
      focusBox(index - 1);
    } else if (event.key === 'ArrowRight' && index < CODE_LENGTH - 1) {
      event.preventDefault();
      focusBox(index + 1);
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLDivElement>) => {
    event.preventDefault();
    const pasted = pasteIntoBoxes(boxes, event.clipboardData.getData('text'));
    if (!pasted) return;
    setBoxes(pasted.boxes);
    focusBox(pasted.focus);
  };

  const onOverlayKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (overlay.current) wrapTab(overlay.current, event);
    // Keys typed here are for the lock only: listeners of the page further up never see them.
    event.stopPropagation();
  };

  // On the page's root, above whatever a band's stacking context or another portal holds.
  return createPortal(
    <div
      ref={overlay}
      className="lock-overlay"
      role="dialog"
      aria-modal="true"
      aria-label="会话已锁定"
      onKeyDown={onOverlayKeyDown}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) e.preventDefault();
      }}
    >
      {success ? (
        <div className="lock-overlay-card success">
          <div className="lock-overlay-icon">
            <Sparkles size={48} />
          </div>
          <h2 className="lock-overlay-title">欢迎回来 ✨</h2>
        </div>
      ) : (
        <div className={shaking ? 'lock-overlay-card shake' : 'lock-overlay-card'}>
          <div className="lock-overlay-icon">
            <Shield size={48} />
          </div>
          <h2 className="lock-overlay-title">会话已锁定</h2>
          <p className="lock-overlay-text">输入6位数字解锁</p>
          <form
            className="otp-form"
            onSubmit={(e) => {
              e.preventDefault();
              void submit();
            }}
          >
            <div className="otp-container" onPaste={onPaste}>
              {boxes.map((digit, index) => (
                <input
                  key={index}
                  ref={(element) => {
                    inputs.current[index] = element;
                  }}
                  className={['otp-input', index === active && 'active', shaking && 'error'].filter(Boolean).join(' ')}
                  type="text"
                  inputMode="numeric"
                  autoComplete="off"
                  maxLength={1}
                  aria-label={`${index + 1}/${CODE_LENGTH}`}
                  value={digit}
                  disabled={verifying}
                  onChange={(e) => onChange(index, e.target.value)}
                  onKeyDown={(e) => onBoxKeyDown(index, e)}
                  onFocus={(e) => {
                    setActive(index);
                    // Selected, a typed digit replaces the one already there.
                    e.target.select();
                  }}
                />
              ))}
            </div>
            {error !== null && (
              <div className="lock-overlay-error" role="alert">
                {error}
              </div>
            )}
            <button type="submit" className={ready ? 'unlock-btn ready' : 'unlock-btn'} disabled={verifying}>
              {verifying ? <Loader2 size={18} className="spin" /> : <Shield size={18} />}
              {verifying ? '验证中...' : '解锁会话'}
            </button>
          </form>
        </div>
      )}
    </div>,
    document.body,
  );
}
