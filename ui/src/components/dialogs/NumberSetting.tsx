// A settings row for a whole number: typed freely, committed (read, clamped) when left.
import { useEffect, useState } from 'react';
import { commitNumber } from './numberField';

interface Props {
  id: string;
  label: string;
  value: number;
  min: number;
  max: number;
  fallback: number;
  onCommit(value: number): void;
}

export function NumberSetting({ id, label, value, min, max, fallback, onCommit }: Props) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  const commit = () => {
    const committed = commitNumber(text, min, max, fallback);
    setText(String(committed));
    onCommit(committed);
  };
  return (
    <div className="form-group">
      <label className="form-label" htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        className="form-input"
        type="number"
        min={min}
        max={max}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
      />
    </div>
  );
}
